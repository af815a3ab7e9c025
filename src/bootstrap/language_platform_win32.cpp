/*
 * Answers questions about the user's language with GetLocaleInfoA for the user's default locale.
 * Translation files are listed by name prefix in a folder with FindFirstFileA.
 */
#include "bootstrap/language_platform_win32.h"

#include <windows.h>

#include "win32/files.h"
#include "win32/handles.h"

namespace qm {

std::string Win32Locale::UserLanguageDigits(Item item) {
  char buffer[16] = {};
  LCTYPE type = item == Item::Language ? LOCALE_ILANGUAGE : LOCALE_IDEFAULTLANGUAGE;
  // When the call fails, the result is an empty string, which UserLanguageName reads as identifier
  // 0.
  if (!::GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer, sizeof buffer)) return {};
  return buffer;
}

std::string Win32Locale::EnglishLanguageName(int id) {
  char buffer[260] = {};
  if (!::GetLocaleInfoA(static_cast<LCID>(id), LOCALE_SENGLANGUAGE, buffer, sizeof buffer)) return {};
  return buffer;
}

bool Win32TranslationFiles::Exists(const std::string& path) { return win32::FileExists(path); }

std::optional<std::string> Win32TranslationFiles::Read(const std::string& path) { return win32::ReadWholeFile(path); }

std::vector<std::string> Win32TranslationFiles::List(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  // The folder must already end in a separator, because the prefix is appended to it directly.
  // When nothing matches, the list is empty.
  win32::FindHandle find(::FindFirstFileA((folder + prefix + "*").c_str(), &data));
  if (!find) return names;
  do {
    // Subfolders are skipped. Bare file names are returned, without their folder, in the order the
    // system lists them.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    names.emplace_back(data.cFileName);
  } while (::FindNextFileA(find.get(), &data));
  return names;
}

}  // namespace qm
