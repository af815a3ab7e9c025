// "Install Service": the command's catalog files copied into the target folder,
// then a service created for the last of them.
#include <algorithm>

#include "native/kinds/catalog_files.h"
#include "native/kinds/kinds.h"
#include "native/native_trace.h"
#include "script/text.h"

namespace qm::native {

namespace {

// "a[~]b[~]+grp" (with "$NULL$" written for "~"): services a and b and the
// group grp, as the service manager takes them: NUL-separated, groups marked
// with "+", ended by two NULs.
std::string DependencyList(const std::string& text) {
  // For "a[$NULL$]b[~]+grp" this builds "a\0b\0+grp\0\0". Empty parts are skipped, any '+' in a
  // part makes it a group with every '+' removed, and services always precede groups; no parts
  // give an empty string.
  std::string spec = ReplaceAll(text, "$NULL$", "~");
  std::vector<std::string> services, groups;
  size_t start = 0;
  while (start <= spec.size()) {
    size_t end = spec.find("[~]", start);
    std::string part = spec.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!part.empty()) {
      if (part.find('+') != std::string::npos) {
        part.erase(std::remove(part.begin(), part.end(), '+'), part.end());
        groups.push_back(part);
      } else {
        services.push_back(part);
      }
    }
    if (end == std::string::npos) break;
    // Three is the length of "[~]".
    start = end + 3;
  }
  if (services.empty() && groups.empty()) return {};
  std::string list;
  for (const std::string& s : services) list += s + std::string(1, '\0');
  for (const std::string& g : groups) list += "+" + g + std::string(1, '\0');
  list.push_back('\0');
  return list;
}

// 0 maps to auto start (2), 1 to demand start (3) and anything else to disabled (4), as the
// service manager numbers start types.
uint32_t StartType(const std::string& item) { return item == "0" ? 2 : item == "1" ? 3 : 4; }
// 0 is ignore, 1 normal, anything else severe.
uint32_t ErrorControl(const std::string& item) { return item == "0" ? 0 : item == "1" ? 1 : 2; }

}  // namespace

bool InstallService(NativeRun& run, const Items& items) {
  const std::vector<CatalogFile>* files = CatalogGroup(run, items[0]);
  if (!files) return true;
  std::string folder = WithTrailingBackslash(items[6]);
  // Only the last file's outcome is kept: if it was ignored no service is made, while a present or
  // kept file still gets one.
  CopyResult::Outcome last = CopyResult::Copied;
  std::string lastName;
  for (const CatalogFile& file : *files) {
    std::string source = CatalogSource(run, file);
    lastName = ExtractFileName(source);
    last = CopyCatalogFile(run, source, folder + lastName, false).outcome;
    if (last == CopyResult::Stopped) return false;
  }
  if (last == CopyResult::Ignored) return true;

  const std::string& name = items[1];
  const std::string& description = items[3];
  std::string text = name + ", " + items[2] + ", " + description;
  if (!run.Step(text, 0)) return false;
  ServiceConfig config;
  config.name = name;
  config.displayName = items[2];
  // Item 7 "0" gives an own-process service (16), any other value a shared-process one (32); flag
  // 8 adds interactive (256).
  config.type = (items[7] == "0" ? 16u : 32u) | (items.Flag(8) ? 256u : 0u);
  config.startType = StartType(items[9]);
  config.errorControl = ErrorControl(items[10]);
  // Folder "C:\Svc\", file "svc.exe" and arguments "-x" give "C:\Svc\svc.exe" in quotes followed
  // by " -x"; empty arguments add nothing.
  config.binaryPath = "\"" + folder + lastName + "\"" + (items[13].empty() ? std::string() : " " + items[13]);
  config.dependencies = DependencyList(items[5]);
  config.account = items[11];
  config.password = items[12];

  NativeMachine& machine = run.Machine();
  // The record comes before both changes; creation runs only after the manager opened, and an
  // ignored attempt drops the record.
  RecordId record = run.Record("Create Service", name);
  Attempt attempt = run.Change([&] { return machine.ServiceManagerOpen(); }, text);
  if (attempt == Attempt::Done) attempt = run.Change([&] { return machine.ServiceCreate(config); }, text);
  // The password's copy goes as soon as it was used.
  std::fill(config.password.begin(), config.password.end(), '\0');
  if (attempt == Attempt::Aborted) return false;
  if (attempt == Attempt::Ignored) {
    run.Drop(record);
    return true;
  }
  // A non-empty description is written after creation into the service's key under
  // CurrentControlSet.
  if (!description.empty() &&
      !run.WriteRegistryNested(false, "2", "SYSTEM\\CurrentControlSet\\Services\\" + name, "Description", description,
                               "STRING"))
    return false;
  TraceItem(text);
  return true;
}

}  // namespace qm::native
