// The interpreter's platform services over Win32.
#pragma once

#include <map>
#include <string>
#include <thread>

#include "script/engine_host.h"
#include "win32/handles.h"

namespace qm {

class Win32EngineHost : public EngineHost {
 public:
  Win32EngineHost() = default;
  ~Win32EngineHost() override;
  Win32EngineHost(const Win32EngineHost&) = delete;
  Win32EngineHost& operator=(const Win32EngineHost&) = delete;

  // Starts loading the Windows Installer library on a thread of its own. Every
  // run asks it for the product's state, and loading it with what it pulls in
  // is the slowest step of a start; begun first, it overlaps the rest of the
  // start-up instead of adding to it.
  void PreloadMsi();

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
  const win32::Library& Msi();

  win32::Library msi_;
  bool msiTried_ = false;
  std::thread msiLoader_;
  std::map<std::string, win32::UniqueHandle> instances_;
};

}  // namespace qm
