// The machine of an installer run over Win32: the installer's leftover
// temporary packages, short paths, the private properties file, the source
// lists in the registry, system texts.
#pragma once

#include "msi/install_run.h"

namespace qm::msi {

class Win32SourceListKeys : public SourceListKeys {
 public:
  std::unique_ptr<RegistryValues> Open(bool machine, const std::string& productKey, const std::string& subkey,
                                       bool create) override;
};

class Win32InstallMachine : public InstallMachine {
 public:
  void RemoveTempPackages(const std::string& upperProductCode) override;
  std::string ShortPath(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  bool PathExists(const std::string& path) override;
  void CreateFolder(const std::string& path) override;
  bool WritePrivateFile(const std::string& path, const std::string& content) override;
  void RemoveFile(const std::string& path) override;
  std::string TempFolder() override;
  bool NtFamily() override;
  std::string QualifiedUser() override;
  std::string SystemMessage(unsigned code) override;
  std::string DateTime() override;
  void Sleep(unsigned milliseconds) override;
  SourceListKeys& SourceLists() override { return sourceLists_; }

 private:
  Win32SourceListKeys sourceLists_;
};

}  // namespace qm::msi
