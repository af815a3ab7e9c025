// "Create File Type": a file type's key, icon, extensions and verbs under the
// classes root, each value written by a nested "Write Registry" with its own
// undo record.
#include "native/kinds/kinds.h"
#include "native/native_trace.h"
#include "script/comma_text.h"

namespace qm::native {

bool CreateFileType(NativeRun& run, const Items& items) {
  const std::string& typeKey = items[0];
  const std::string& program = items[1];
  const std::string& description = items[2];
  const std::string& iconFile = items[3];
  const std::string& iconIndex = items[4];
  std::string text = typeKey + ": " + description + "/" + program;
  if (!run.Step(text, 5120)) return false;

  auto write = [&](const std::string& key, const std::string& data) {
    return run.WriteRegistryNested(false, "0", key, "", data, "STRING");
  };
  if (!write(typeKey, description)) return false;
  if (!iconFile.empty() && !write(typeKey + "\\DefaultIcon", iconIndex.empty() ? iconFile : iconFile + "," + iconIndex))
    return false;
  for (const std::string& extension : FromCommaText(items[5]))
    if (!extension.empty() && !write(extension, typeKey)) return false;
  for (const std::string& verbText : FromCommaText(items[6])) {
    Items verb(FromCommaText(verbText));
    if (verb[0].empty()) continue;
    std::string shell = typeKey + "\\Shell\\" + verb[0];
    if (!write(shell + "\\Command", "\"" + program + "\" " + verb[1])) return false;
    if (verb[2].empty()) continue;
    if (!write(shell + "\\ddeexec", verb[2]) || !write(shell + "\\ddeexec\\application", verb[3]) ||
        !write(shell + "\\ddeexec\\topic", verb[4]))
      return false;
  }
  TraceItem(text);
  return true;
}

}  // namespace qm::native
