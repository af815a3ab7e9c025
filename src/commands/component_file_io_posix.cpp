// Host build: the data file through standard streams (no file-system redirection
// exists here).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "commands/component_file_io.h"
#include "script/script_error.h"

namespace qm {

// Anything that is not a regular file gives an empty optional: a folder, a missing path, or a
// status that cannot be read, since the error code is dropped. Only a regular file that then fails
// to open or read throws.
std::optional<std::string> ReadComponentFile(const std::string& path, const std::string& bitnessMode) {
  (void)bitnessMode;
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) throw ScriptError("Failed to read the component data file \"" + path + "\"");
  // Binary mode reads byte for byte, so the CR LF line ends reach the parser unchanged.
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) throw ScriptError("Failed to read the component data file \"" + path + "\"");
  return text;
}

void WriteComponentFile(const std::string& path, const std::string& text, const std::string& bitnessMode) {
  (void)bitnessMode;
  std::string temporary = path + ".dat";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    // Closing flushes the stream, so this check also catches a write that failed on flush. The
    // partial temporary file is removed before throwing.
    if (!file) {
      std::remove(temporary.c_str());
      throw ScriptError("Failed to write the component data file \"" + temporary + "\"");
    }
  }
  std::error_code error;
  // The old file is replaced only here, after the new text was written whole.
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::remove(temporary.c_str());
    throw ScriptError("Failed to replace the component data file \"" + path + "\": " + error.message());
  }
}

}  // namespace qm
