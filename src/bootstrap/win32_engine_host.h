// The interpreter's platform services over Win32.
#pragma once

#include <map>
#include <string>

#include "script/engine_host.h"
#include "win32/handles.h"

namespace qm {

class Win32EngineHost : public EngineHost {
 public:
  uint32_t TickCount() override;
  uint64_t ClockSecond() override;
  void PumpMessages() override;
  void ShowError(const std::string& caption, const std::string& text) override;
  [[noreturn]] void ExitProcess(int code) override;

  bool IsAdministrator() override;
  std::string ShortDate() override;
  std::string LongTime() override;
  std::string RegisteredOwner() override;
  std::string RegisteredOrganization() override;
  bool GlassEnabled() override;
  std::string DefaultTargetBase(bool administrator) override;
  bool IsFixedDrive(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  bool FileExists(const std::string& path) override;
  bool CreateEmptyFile(const std::string& path) override;
  void RemoveFile(const std::string& path) override;
  bool ForceFolder(const std::string& path, std::vector<std::string>& created) override;
  void RemoveFolder(const std::string& path) override;
  void DeleteTree(const std::string& path) override;

  std::string ReadRegistryString(Hive hive, const std::string& key, const std::string& value, bool view64) override;
  void DeleteRegistryValue(Hive hive, const std::string& key, const std::string& value) override;

  int MsiProductState(const std::string& productCode) override;
  std::string MsiProductInfo(const std::string& productCode, const std::string& property) override;

  bool AcquireInstance(const std::string& markerPath) override;
  void ReleaseInstance(const std::string& markerPath) override;

 private:
  win32::Library msi_;
  bool msiTried_ = false;
  std::map<std::string, win32::UniqueHandle> instances_;
};

}  // namespace qm
