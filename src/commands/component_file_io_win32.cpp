// Windows build: the data file through the ANSI file calls, inside the file-system
// bracket of the bitness mode.
#include <windows.h>

#include "commands/component_file_io.h"
#include "script/script_error.h"
#include "win32/files.h"
#include "win32/fs_redirection.h"
#include "win32/text.h"

namespace qm {

std::optional<std::string> ReadComponentFile(const std::string& path, const std::string& bitnessMode) {
  win32::FsRedirectionBracket bracket(bitnessMode);
  if (!win32::FileExists(path)) return std::nullopt;
  std::optional<std::string> text = win32::ReadWholeFile(path);
  if (!text)
    throw ScriptError("Failed to read the component data file \"" + path + "\": " + win32::ErrorText(::GetLastError()));
  return text;
}

void WriteComponentFile(const std::string& path, const std::string& text, const std::string& bitnessMode) {
  win32::FsRedirectionBracket bracket(bitnessMode);
  std::string temporary = path + ".dat";
  // A file left by an earlier write that failed half-way.
  ::SetFileAttributesA(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
  ::DeleteFileA(temporary.c_str());
  if (!win32::CreateNewFile(temporary, text))
    throw ScriptError("Failed to write the component data file \"" + temporary + "\": " +
                      win32::ErrorText(::GetLastError()));
  // A read-only old file would refuse to be replaced.
  DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    ::SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (!::MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DWORD error = ::GetLastError();
    ::DeleteFileA(temporary.c_str());
    throw ScriptError("Failed to replace the component data file \"" + path + "\": " + win32::ErrorText(error));
  }
}

}  // namespace qm
