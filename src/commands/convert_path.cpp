/*
 * Turns a variable's value into an absolute path that exists, using the platform's environment
 * expansion, full-path and existence calls. That path is then given in short form, or in a long
 * form rebuilt one component at a time from the names the platform reports as stored.
 */
#include "commands/convert_path.h"

#include "commands/extract_path.h"
#include "script/text.h"

namespace qm {

std::string LongPathForm(const std::string& path, VariablePlatform& platform) {
  std::string drive = PathDrive(path);
  std::string body = path.substr(drive.size());
  // Remembered before the loop, which drops the closing backslash, so it can be added back at the
  // end.
  bool closing = !body.empty() && body.back() == '\\';

  std::string out = drive;
  size_t pos = 0;
  while (pos < body.size()) {
    size_t next = body.find('\\', pos);
    if (next == std::string::npos) next = body.size();
    std::string component = body.substr(pos, next - pos);
    if (component.empty()) {
      // The root separator after the drive (or a stray doubled one) is kept as is.
      if (pos == 0) out += '\\';
    } else {
      if (out.empty() || out.back() != '\\') out += '\\';
      // "." and ".." are not looked up. Any other component is queried with the path built so far,
      // and an empty answer keeps the component as written.
      std::string stored = (component == "." || component == "..") ? "" : platform.StoredName(out + component);
      out += stored.empty() ? component : stored;
    }
    // At the last component next equals the size, so pos moves past the end and the loop stops.
    pos = next + 1;
  }
  if (closing && (out.empty() || out.back() != '\\')) out += '\\';
  return out;
}

std::string ConvertPath(const std::string& value, const std::string& setupPath, bool shortForm,
                        VariablePlatform& platform) {
  std::string path = value;
  std::string expanded = platform.ExpandEnvironment(path);
  // An empty expansion result means it failed, and the value is kept as given.
  if (!expanded.empty()) path = expanded;
  // No drive or share means the path is relative: "bin\a.exe" with a setup path of "C:\Setup"
  // becomes "C:\Setup\bin\a.exe".
  if (PathDrive(path).empty()) path = WithTrailingBackslash(setupPath) + path;
  std::string full = platform.FullPath(path);
  if (!full.empty()) path = full;
  // A path that does not exist gives the empty text, whichever form was asked for.
  if (!platform.Exists(path)) return {};
  return shortForm ? platform.ShortPath(path) : LongPathForm(path, platform);
}

}  // namespace qm
