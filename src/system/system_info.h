// System information: the facts a setup script can ask about the machine ("Get
// System Settings", "Get Folder Location", "Get OS or SP Level"). The facts come from
// a SystemProbe; what a setting or folder code means, and how the facts combine into
// its value, is table data here and portable.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "script/command_table.h"

namespace qm {

enum class RegistryHive { LocalMachine, CurrentUser };

// The version information of the operating system.
struct OsVersion {
  bool nt = true;            // the NT family
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;        // as reported (the 95 family keeps the version in its high word)
  std::string servicePack;   // the service-pack text, e.g. "Service Pack 2"
  bool server = false;       // a product type other than workstation
};

// Four version numbers (major, minor, release, build), compared in order.
using Version4 = std::array<uint64_t, 4>;

// Well-known groups of the built-in domain, by relative identifier.
inline constexpr uint32_t kAdministratorsRid = 544;
inline constexpr uint32_t kUsersRid = 545;
inline constexpr uint32_t kGuestsRid = 546;
inline constexpr uint32_t kPowerUsersRid = 547;

// Where the facts come from. The engine's probe asks Win32 (system_probe_win32.cpp);
// tests use fakes.
class SystemProbe {
 public:
  virtual ~SystemProbe() = default;

  virtual OsVersion Version() = 0;
  // Membership of a well-known group of the built-in domain (see the Win32 probe
  // for what counts as held).
  virtual bool IsGroupMember(uint32_t rid) = 0;
  virtual bool IsElevated() = 0;
  virtual uint64_t PhysicalMemory() = 0;  // bytes

  struct Display {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int dpi = 0;  // horizontal dots per inch
  };
  virtual Display Screen() = 0;

  // A registry string (empty when missing) or integer. With an empty bitnessMode
  // the key is opened without a registry view flag; otherwise with the view of
  // that bitness mode.
  virtual std::string RegistryString(RegistryHive hive, const std::string& key, const std::string& value,
                                     const std::string& bitnessMode) = 0;
  virtual std::optional<uint32_t> RegistryInteger(RegistryHive hive, const std::string& key,
                                                  const std::string& value, const std::string& bitnessMode) = 0;
  virtual std::string ExpandEnvironment(const std::string& text) = 0;

  // Version resources of files: the fixed file version, and the language of the
  // first translation entry.
  virtual std::optional<Version4> FileVersion(const std::string& path) = 0;
  virtual std::optional<uint16_t> FileLanguage(const std::string& path) = 0;
  virtual std::string LanguageName(uint16_t language) = 0;

  // Folders, without a trailing backslash requirement; empty when unknown.
  virtual std::string SystemFolder() = 0;
  virtual std::string SystemWow64Folder() = 0;
  virtual std::string WindowsFolder() = 0;
  // A shell special folder by its CSIDL number.
  virtual std::string SpecialFolder(int csidl) = 0;
  virtual bool IsCdRomDrive(char letter) = 0;

  virtual std::string UserName() = 0;
  virtual std::string ComputerName() = 0;
  virtual std::string UserDomain() = 0;
  // The default anonymous user of the web server on host; empty when unknown.
  virtual std::string IisAnonymousUser(const std::string& host) = 0;

  virtual bool IsWow64() = 0;
  virtual bool IsTabletPc() = 0;
  virtual bool IsMediaCenter() = 0;
  virtual bool VMwarePresent() = 0;
  virtual bool VirtualPcPresent() = 0;
  // The first base board's manufacturer and product mention Microsoft.
  virtual bool MicrosoftBoard() = 0;
  // The system's processor architecture number (0 x86, 6 IA-64, 9 x64).
  virtual int ProcessorArchitecture() = 0;
};

// The value of a "Get System Settings" code (0-90); empty for other codes.
// bitnessMode selects the registry view of the reads that use one; iisHost is the
// value of IISHOST.
std::string SystemSetting(int64_t code, SystemProbe& probe, const std::string& bitnessMode,
                          const std::string& iisHost);

// The folder of a "Get Folder Location" code (0-29) with a trailing backslash, or
// empty (always for code 29 and codes outside the table).
std::string FolderLocation(int64_t code, bool allUsers, SystemProbe& probe, const std::string& bitnessMode);

// The operating system's short name ("XP", "SEVEN", "98SE", ...; "UNKNOWN").
std::string OsName(const OsVersion& version);

// The largest n from 10 down to 1 whose decimal text occurs in the service-pack
// text; 0 when none does.
int ServicePackLevel(std::string_view servicePack);

// The version as the settings see it: Windows 98 Second Edition (95 family, 4.10
// with a build number above 67,766,445) reports minor version 11.
OsVersion EffectiveVersion(OsVersion version);

// Four dot-separated numbers of a version text; missing or non-numeric parts are 0.
Version4 ParseVersion4(std::string_view text);

// Registers the family's handlers. The one-argument form (Windows build) asks the
// system and runs the commands inside the file-system bracket of the bitness mode.
void RegisterSystemInfoCommands(CommandTable& table);
void RegisterSystemInfoCommands(CommandTable& table, SystemProbe& probe);

}  // namespace qm
