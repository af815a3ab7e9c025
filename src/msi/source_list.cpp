/*
 * Computes the product's source-list registry keys and the values written into them, then writes
 * them through the SourceListKeys and RegistryValues interfaces. PointSourceListAtSetup does the
 * user key first and then the machine key.
 */
#include "msi/source_list.h"

#include "script/text.h"
#include "system/packed_code.h"

namespace qm::msi {

std::string SourceListKey(const std::string& productCode, bool machine) {
  std::string packed = PackedProductCode(productCode);
  // A code that cannot be packed gives an empty key.
  if (packed.empty()) return {};
  return std::string(machine ? "Installer\\Products\\" : "SOFTWARE\\Microsoft\\Installer\\Products\\") + packed +
         "\\SourceList\\";
}

std::string LastUsedSourceFor(const std::string& current, const std::string& msiFolder) {
  size_t semicolon = current.rfind(';');
  // "n;1;C:\old\" with "D:\setup\" gives "n;1;D:\setup\"; without any ";", the folder alone.
  return (semicolon == std::string::npos ? std::string() : current.substr(0, semicolon + 1)) + msiFolder;
}

int NextNetSource(const std::vector<std::string>& names) {
  int largest = 0;
  for (const std::string& name : names)
    if (auto n = ParseInt32(name); n && *n > largest) largest = *n;
  return largest + 1;
}

void PointSourceListAtSetup(SourceListKeys& keys, const std::string& productCode, const std::string& msiFolder,
                            const std::string& dataFolder, const std::string& mediaPath) {
  for (bool machine : {false, true}) {
    std::string key = SourceListKey(productCode, machine);
    // An empty key ends both passes, since the product code is the same for both.
    if (key.empty()) return;
    if (auto list = keys.Open(machine, key, "", false)) {
      // LastUsedSource and MediaPackage are rewritten only where they already exist; Net is
      // created when missing.
      if (auto last = list->Read("LastUsedSource")) list->Write("LastUsedSource", LastUsedSourceFor(*last, msiFolder));
    }
    if (auto media = keys.Open(machine, key, "Media", false)) {
      if (media->Read("MediaPackage")) media->Write("MediaPackage", mediaPath);
    }
    if (auto net = keys.Open(machine, key, "Net", true)) {
      int n = NextNetSource(net->ValueNames());
      net->Write(std::to_string(n), msiFolder);
      // Two new entries: n for the package's folder and n + 1 for the data folder.
      net->Write(std::to_string(n + 1), dataFolder);
    }
  }
}

}  // namespace qm::msi
