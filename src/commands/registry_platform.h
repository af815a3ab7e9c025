// What the registry commands need from the registry. The engine implements it over
// Win32 (registry_platform_win32.cpp); tests use a registry in memory.
#pragma once

#include <cstdint>
#include <string>

namespace qm {

// The roots a registry command names by code 0-4.
enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };

// A value as read: its registry type and its bytes as stored.
struct RegistryValue {
  enum class Status { Read, NoKey, NoValue, ReadError };
  Status status = Status::Read;
  uint32_t type = 0;
  std::string data;
};

class RegistryPlatform {
 public:
  virtual ~RegistryPlatform() = default;
  // Every call names the bitness mode of the script ("Win32", "x64", "ia64"): it
  // selects the registry view on a 64-bit Windows.

  // Opens key read-only (never creating it) and reads the value called name (empty:
  // the key's default value).
  virtual RegistryValue Read(RegistryRoot root, const std::string& key, const std::string& name,
                             const std::string& bitnessMode) = 0;
  // Deletes a value of an existing key; nothing when the key does not open.
  virtual void DeleteValue(RegistryRoot root, const std::string& key, const std::string& name,
                           const std::string& bitnessMode) = 0;
  // Deletes key with all its sub-keys, in the view of the bitness mode. key is
  // never empty.
  virtual void DeleteKeyTree(RegistryRoot root, const std::string& key, const std::string& bitnessMode) = 0;
};

#ifdef _WIN32
// The registry of the Windows build (one for the process).
RegistryPlatform& SystemRegistryPlatform();
#endif

}  // namespace qm
