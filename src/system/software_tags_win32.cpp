/*
 * Windows implementation of SoftwareTagFiles, plus the two entry points that the closing step of
 * Apply Changes calls. Each entry point reads the running script's identifier and variables
 * through TagsOf, creates a fresh Win32SoftwareTagFiles, and passes both to the portable write or
 * remove operation.
 */
#include "system/software_tags_win32.h"

#include <windows.h>

#include "commands/command_context.h"
#include "system/system_info.h"
#include "system/system_probe_win32.h"
#include "win32/files.h"
#include "win32/text.h"

namespace qm {

namespace {

constexpr int kCommonAppData = 35;  // CSIDL_COMMON_APPDATA

struct RunTags {
  SoftwareTagValues values;
  SoftwareTagFolders folders;
};

RunTags TagsOf(Interpreter& in) {
  TVariableManager& vars = in.Vars();
  std::string registrationId = SoftwareTagRegistrationId(in.Script());
  RunTags tags{SoftwareTagValuesOf(vars, registrationId), {}};
  // Without an identifier the folders stay empty, so the portable operations do nothing and the
  // special folder is never looked up.
  if (registrationId.empty()) return tags;
  tags.folders = SoftwareTagFoldersOf(NormalisePath(vars, vars.Get("TARGETDIR")),
                                      Win32Probe().SpecialFolder(kCommonAppData), registrationId);
  return tags;
}

}  // namespace

bool Win32SoftwareTagFiles::EnsureFolder(const std::string& folder) { return win32::ForceDirectories(folder); }

bool Win32SoftwareTagFiles::FolderExists(const std::string& folder) { return win32::FolderExists(folder); }

bool Win32SoftwareTagFiles::WriteTagFile(const std::string& path, const std::string& data) {
  return win32::WriteWholeFile(path, data);
}

// The DeleteFileA result is ignored, so a missing file is not an error.
void Win32SoftwareTagFiles::DeleteTagFile(const std::string& path) { ::DeleteFileA(path.c_str()); }

// RemoveDirectoryA fails on a directory that still has entries, and that failure is what keeps a
// non-empty folder. The result is ignored.
void Win32SoftwareTagFiles::RemoveEmptyFolder(const std::string& folder) { ::RemoveDirectoryA(folder.c_str()); }

std::string Win32SoftwareTagFiles::ToUtf8(std::string_view ansi) {
  std::wstring wide = win32::Widen(ansi);
  if (wide.empty()) return {};
  // Two passes are used: the first call with a null buffer returns the byte count, and the second
  // fills a buffer of exactly that size. If the count is 0 the result is an empty string.
  int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0)
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr, nullptr);
  return utf8;
}

void WriteSoftwareTags(Interpreter& in) {
  RunTags tags = TagsOf(in);
  Win32SoftwareTagFiles files;
  WriteSoftwareTags(tags.values, tags.folders, files);
}

void RemoveSoftwareTags(Interpreter& in) {
  RunTags tags = TagsOf(in);
  Win32SoftwareTagFiles files;
  RemoveSoftwareTags(tags.values, tags.folders, files);
}

}  // namespace qm
