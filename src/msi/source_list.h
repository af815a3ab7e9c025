// Before a removal, the product's source list is pointed at the running setup:
// Windows Installer then finds the package's files here instead of asking for
// the media the product was installed from. The keys are the product's
// "SourceList" below "Installer\Products\" + the packed product code, for the
// user and for the machine.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qm::msi {

// The values of one registry key.
class RegistryValues {
 public:
  virtual ~RegistryValues() = default;
  virtual std::optional<std::string> Read(const std::string& name) = 0;
  virtual std::vector<std::string> ValueNames() = 0;
  // Expandable strings on NT-family systems, plain strings on the others.
  virtual void Write(const std::string& name, const std::string& value) = 0;
};

class SourceListKeys {
 public:
  virtual ~SourceListKeys() = default;
  // The key below a source list ("" the source list itself, "Media", "Net"),
  // under the user's or the machine's Installer\Products; null when it cannot
  // be opened (or created, when create is set).
  virtual std::unique_ptr<RegistryValues> Open(bool machine, const std::string& productKey, const std::string& subkey,
                                               bool create) = 0;
};

// "SOFTWARE\Microsoft\Installer\Products\<packed>\SourceList\" and the same
// below HKEY_CLASSES_ROOT "Installer\Products\"; empty when the product code is
// not a GUID.
std::string SourceListKey(const std::string& productCode, bool machine);

// "LastUsedSource": its text up to and including the last ";", then the folder.
std::string LastUsedSourceFor(const std::string& current, const std::string& msiFolder);
// The name of the first free "Net" entry: one past the largest numeric name, at
// least 1.
int NextNetSource(const std::vector<std::string>& names);

// Points the product's source lists (user and machine) at the setup: the last
// used source and a new network source are the package's folder, the one after
// it the data folder, and the media package path the setup's. Failures are
// ignored.
void PointSourceListAtSetup(SourceListKeys& keys, const std::string& productCode, const std::string& msiFolder,
                            const std::string& dataFolder, const std::string& mediaPath);

}  // namespace qm::msi
