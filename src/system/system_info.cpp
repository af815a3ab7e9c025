/*
 * Implements "Get System Settings", "Get Folder Location" and "Get OS or SP Level". Each handler
 * reads its target variable and code through CommandContext, maps the code to a row of a constant
 * table, and asks the SystemProbe for the matching fact. It then writes the result, as text, into
 * the target variable. The tables are indexed directly by the script's numeric code, so a row's
 * position is its code and rows may only be appended. Codes outside a table yield an empty string
 * rather than an error. The parsing and naming helpers (ParseVersion4, ServicePackLevel,
 * EffectiveVersion, OsName) are exported and shared with the tag and shortcut code.
 */
#include "system/system_info.h"

#include "commands/command_context.h"
#include "script/interpreter.h"
#include "script/text.h"

namespace qm {

namespace {

// ---------------------------------------------------------------------------
// Settings of "Get System Settings": one row per code, the kind of fact and the
// row's arguments (a threshold, a version, a group).

enum class Fact {
  GroupMember,         // arg0: group
  MemoryAtLeast,       // arg0: MB
  ScreenAtLeast,       // arg0 x arg1, either orientation
  DepthAtLeast,        // arg0: bits per pixel
  NotNt,
  Nt,
  VersionAtLeast,      // arg0.arg1
  ServicePackAtLeast,  // arg0
  LanguageId,
  LanguageName,
  RegisteredOwner,
  RegisteredOrganization,
  ShdocvwAtLeast,      // arg0.arg1.arg2.arg3
  IisAtLeast,          // arg0.arg1
  IisAnonymousUser,
  UserName,
  ComputerName,
  UserDomain,
  PrivilegeLevel,
  Dpi,
  Wow64,
  TabletPc,
  MediaCenter,
  Server,
  VMware,
  VirtualPc,
  IeAtLeast,           // arg0.arg1.arg2.arg3
  PhysicalMachine,
  Architecture,
  ServerAtLeast,       // arg0.arg1 with service pack arg2, or any later version
  Elevated,
  ScreenWidth,
  ScreenHeight,
  MemoryMb,
  MicrosoftVm,
};

struct SettingRow {
  Fact fact;
  // Arguments that a row does not list are zero. RowVersion reads all four, so a two-number row
  // compares as x.y.0.0.
  std::array<uint32_t, 4> arg{};
};

// The position in this array is the code that scripts pass, so rows must never be reordered or
// removed.
constexpr SettingRow kSettings[] = {
    /*  0 */ {Fact::GroupMember, {kAdministratorsRid}},
    /*  1 */ {Fact::MemoryAtLeast, {32}},
    /*  2 */ {Fact::MemoryAtLeast, {64}},
    /*  3 */ {Fact::MemoryAtLeast, {128}},
    /*  4 */ {Fact::MemoryAtLeast, {256}},
    /*  5 */ {Fact::MemoryAtLeast, {512}},
    /*  6 */ {Fact::MemoryAtLeast, {1024}},
    /*  7 */ {Fact::MemoryAtLeast, {2048}},
    /*  8 */ {Fact::ScreenAtLeast, {800, 600}},
    /*  9 */ {Fact::ScreenAtLeast, {1024, 768}},
    /* 10 */ {Fact::ScreenAtLeast, {1280, 1024}},
    /* 11 */ {Fact::ScreenAtLeast, {1600, 1200}},
    /* 12 */ {Fact::ScreenAtLeast, {1920, 1440}},
    /* 13 */ {Fact::DepthAtLeast, {8}},
    /* 14 */ {Fact::DepthAtLeast, {16}},
    /* 15 */ {Fact::DepthAtLeast, {24}},
    /* 16 */ {Fact::DepthAtLeast, {32}},
    /* 17 */ {Fact::NotNt},
    /* 18 */ {Fact::Nt},
    /* 19 */ {Fact::VersionAtLeast, {4, 0}},   // 95
    /* 20 */ {Fact::VersionAtLeast, {4, 10}},  // 98
    /* 21 */ {Fact::VersionAtLeast, {4, 11}},  // 98 Second Edition
    /* 22 */ {Fact::VersionAtLeast, {4, 90}},  // Me
    /* 23 */ {Fact::VersionAtLeast, {4, 0}},   // NT 4.0
    /* 24 */ {Fact::VersionAtLeast, {5, 0}},   // 2000
    /* 25 */ {Fact::VersionAtLeast, {5, 1}},   // XP
    /* 26 */ {Fact::VersionAtLeast, {5, 2}},   // Server 2003
    /* 27 */ {Fact::ServicePackAtLeast, {1}},
    /* 28 */ {Fact::ServicePackAtLeast, {2}},
    /* 29 */ {Fact::ServicePackAtLeast, {3}},
    /* 30 */ {Fact::ServicePackAtLeast, {4}},
    /* 31 */ {Fact::ServicePackAtLeast, {5}},
    /* 32 */ {Fact::ServicePackAtLeast, {6}},
    /* 33 */ {Fact::LanguageId},
    /* 34 */ {Fact::LanguageName},
    /* 35 */ {Fact::RegisteredOwner},
    /* 36 */ {Fact::RegisteredOrganization},
    /* 37 */ {Fact::ShdocvwAtLeast, {6, 0, 2800, 1106}},
    /* 38 */ {Fact::ShdocvwAtLeast, {6, 0, 2600, 0}},
    /* 39 */ {Fact::ShdocvwAtLeast, {5, 5, 4807, 2300}},
    /* 40 */ {Fact::ShdocvwAtLeast, {5, 5, 4522, 1800}},
    /* 41 */ {Fact::ShdocvwAtLeast, {5, 5, 4134, 100}},
    /* 42 */ {Fact::ShdocvwAtLeast, {5, 0, 3502, 5400}},
    /* 43 */ {Fact::ShdocvwAtLeast, {5, 0, 3314, 2100}},
    /* 44 */ {Fact::ShdocvwAtLeast, {5, 0, 2919, 6307}},
    /* 45 */ {Fact::ShdocvwAtLeast, {5, 0, 2014, 213}},
    /* 46 */ {Fact::ShdocvwAtLeast, {4, 72, 3612, 1707}},
    /* 47 */ {Fact::ShdocvwAtLeast, {4, 72, 3110, 3}},
    /* 48 */ {Fact::ShdocvwAtLeast, {4, 72, 2106, 7}},
    /* 49 */ {Fact::ShdocvwAtLeast, {4, 71, 1712, 5}},
    /* 50 */ {Fact::ShdocvwAtLeast, {4, 70, 1300, 0}},
    /* 51 */ {Fact::ShdocvwAtLeast, {4, 70, 1215, 0}},
    /* 52 */ {Fact::ShdocvwAtLeast, {4, 70, 1155, 0}},
    /* 53 */ {Fact::IisAtLeast, {6, 0}},
    /* 54 */ {Fact::IisAtLeast, {5, 1}},
    /* 55 */ {Fact::IisAtLeast, {5, 0}},
    /* 56 */ {Fact::IisAtLeast, {4, 0}},
    /* 57 */ {Fact::IisAtLeast, {3, 0}},
    /* 58 */ {Fact::IisAtLeast, {2, 0}},
    /* 59 */ {Fact::IisAnonymousUser},
    /* 60 */ {Fact::UserName},
    /* 61 */ {Fact::ComputerName},
    /* 62 */ {Fact::UserDomain},
    /* 63 */ {Fact::PrivilegeLevel},
    /* 64 */ {Fact::Dpi},
    /* 65 */ {Fact::Wow64},
    /* 66 */ {Fact::TabletPc},
    /* 67 */ {Fact::MediaCenter},
    /* 68 */ {Fact::Server},
    /* 69 */ {Fact::VersionAtLeast, {6, 0}},  // Vista
    /* 70 */ {Fact::VMware},
    /* 71 */ {Fact::VirtualPc},
    /* 72 */ {Fact::IeAtLeast, {7, 0, 5730, 11}},
    /* 73 */ {Fact::IisAtLeast, {7, 0}},
    /* 74 */ {Fact::PhysicalMachine},
    /* 75 */ {Fact::Architecture},
    /* 76 */ {Fact::ServerAtLeast, {6, 0, 1}},  // Server 2008
    /* 77 */ {Fact::Elevated},
    /* 78 */ {Fact::IeAtLeast, {8, 0, 6001, 18702}},
    /* 79 */ {Fact::VersionAtLeast, {6, 1}},  // 7
    /* 80 */ {Fact::IisAtLeast, {7, 5}},
    /* 81 */ {Fact::ServerAtLeast, {6, 1, 0}},  // Server 2008 R2
    /* 82 */ {Fact::ScreenWidth},
    /* 83 */ {Fact::ScreenHeight},
    /* 84 */ {Fact::MemoryMb},
    /* 85 */ {Fact::IeAtLeast, {9, 0, 8112, 16421}},
    /* 86 */ {Fact::IeAtLeast, {9, 10, 8102, 0}},
    /* 87 */ {Fact::VersionAtLeast, {6, 2}},  // 8
    /* 88 */ {Fact::ServerAtLeast, {6, 2, 0}},  // Server 2012
    /* 89 */ {Fact::IisAtLeast, {8, 0}},
    /* 90 */ {Fact::MicrosoftVm},
};
static_assert(std::size(kSettings) == 91, "one row per setting code 0-90");

constexpr const char* kWindowsKeyNt = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\";
constexpr const char* kWindowsKey95 = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\";
constexpr const char* kIisKey = "SOFTWARE\\Microsoft\\INetStp";
constexpr const char* kIeKey = "SOFTWARE\\Microsoft\\Internet Explorer";
constexpr uint64_t kMegabyte = 1048576;

// All true/false settings return BoolText's text, not a number.
const char* Text(bool flag) { return BoolText(flag); }

Version4 RowVersion(const SettingRow& row) { return {row.arg[0], row.arg[1], row.arg[2], row.arg[3]}; }

bool VersionAtLeast(const OsVersion& v, uint32_t major, uint32_t minor) {
  return v.major > major || (v.major == major && v.minor >= minor);
}

// Major and minor are folded into one number, major × 10 + minor. For example, installed 7.5 gives
// 75, which passes row 73 (7.0 → 70) and row 80 (7.5 → 75). If either registry value is missing,
// the result is false.
bool IisAtLeast(SystemProbe& probe, uint32_t major, uint32_t minor) {
  std::optional<uint32_t> have = probe.RegistryInteger(RegistryHive::LocalMachine, kIisKey, "MajorVersion", "");
  std::optional<uint32_t> haveMinor = probe.RegistryInteger(RegistryHive::LocalMachine, kIisKey, "MinorVersion", "");
  if (!have || !haveMinor) return false;
  return 10ull * *have + *haveMinor >= 10ull * major + minor;
}

// A missing or empty Version value parses to all zeros, so it fails every row in the table.
bool IeAtLeast(SystemProbe& probe, const Version4& row, const std::string& bitnessMode) {
  std::string text = probe.RegistryString(RegistryHive::LocalMachine, kIeKey, "Version", bitnessMode);
  return ParseVersion4(text) >= row;
}

// NT systems keep the registration values under the Windows NT key; 9x systems keep them under the
// Windows key.
std::string RegisteredValue(SystemProbe& probe, const OsVersion& v, const char* value, const std::string& mode) {
  return probe.RegistryString(RegistryHive::LocalMachine, v.nt ? kWindowsKeyNt : kWindowsKey95, value, mode);
}

std::string PrivilegeLevel(SystemProbe& probe) {
  // The groups are tested from most to least privileged, and the first one the user belongs to
  // wins. "ERROR" means the user is in none of them.
  static constexpr std::pair<uint32_t, const char*> kLevels[] = {
      {kAdministratorsRid, "ADMIN"}, {kPowerUsersRid, "POWER"}, {kUsersRid, "USER"}, {kGuestsRid, "GUEST"}};
  for (const auto& [rid, name] : kLevels)
    if (probe.IsGroupMember(rid)) return name;
  return "ERROR";
}

std::string Architecture(int code) {
  switch (code) {
    case 0: return "X86";
    case 6: return "IA64";
    case 9: return "AMD64";
  }
  return "UNKNOWN";
}

std::string ShdocvwCheck(SystemProbe& probe, const Version4& row) {
  // When no file version can be read, the result is Text(false).
  std::optional<Version4> have = probe.FileVersion(WithTrailingBackslash(probe.SystemFolder()) + "shdocvw.dll");
  return Text(have && *have >= row);
}

std::optional<uint16_t> SystemLanguage(SystemProbe& probe) {
  // The system language is taken from the language of winver.exe in the system folder.
  return probe.FileLanguage(WithTrailingBackslash(probe.SystemFolder()) + "winver.exe");
}

// ---------------------------------------------------------------------------
// Folders of "Get Folder Location".

enum class FolderSource { Special, BootDir, CdRom, ProgramFiles, System, Windows, QuickLaunch, WebRoot, Nothing };

struct FolderRow {
  FolderSource source;
  // Special(csidl) puts the same value in both fields, so parameter 3 changes nothing for those
  // rows.
  int perUser = 0;   // CSIDL when parameter 3 is false
  int allUsers = 0;  // CSIDL when it is true
};

constexpr FolderRow Special(int csidl) { return {FolderSource::Special, csidl, csidl}; }
constexpr FolderRow Special(int perUser, int allUsers) { return {FolderSource::Special, perUser, allUsers}; }

// The position is the script's folder code; code 29 always gives an empty result.
constexpr FolderRow kFolders[] = {
    /*  0 */ Special(32),      // internet cache
    /*  1 */ Special(33),      // cookies
    /*  2 */ Special(5, 46),   // documents
    /*  3 */ Special(6, 31),   // favourites
    /*  4 */ Special(13, 53),  // music
    /*  5 */ Special(39, 54),  // pictures
    /*  6 */ Special(14, 55),  // video
    /*  7 */ Special(19),      // network shortcuts
    /*  8 */ Special(27),      // printer shortcuts
    /*  9 */ {FolderSource::BootDir},
    /* 10 */ {FolderSource::CdRom},
    /* 11 */ Special(48, 47),  // administrative tools
    /* 12 */ Special(11, 22),  // start menu
    /* 13 */ Special(7, 24),   // startup
    /* 14 */ Special(2, 23),   // programs
    /* 15 */ Special(26, 35),  // application data
    /* 16 */ Special(59),      // CD burning area
    /* 17 */ Special(0, 25),   // desktop
    /* 18 */ Special(20),      // fonts
    /* 19 */ Special(40, 62),  // user profile / profiles
    /* 20 */ {FolderSource::ProgramFiles},
    /* 21 */ Special(8),       // recent
    /* 22 */ Special(9),       // send to
    /* 23 */ {FolderSource::System},
    /* 24 */ Special(21),      // templates
    /* 25 */ {FolderSource::Windows},
    /* 26 */ {FolderSource::QuickLaunch},
    /* 27 */ {FolderSource::WebRoot},
    /* 28 */ Special(28),      // local application data
    /* 29 */ {FolderSource::Nothing},
};
static_assert(std::size(kFolders) == 30, "one row per folder code 0-29");

// Keeps the text before the first comma, so "path,rest" gives "path", and text without a comma is
// returned whole.
std::string CutAtComma(std::string text) {
  size_t comma = text.find(',');
  if (comma != std::string::npos) text.erase(comma);
  return text;
}

// The web server's root folder: its own setting, else the root of the old virtual
// roots list.
std::string WebRoot(SystemProbe& probe) {
  std::string root = probe.RegistryString(RegistryHive::LocalMachine, "SOFTWARE\\Microsoft\\InetStp", "PathWWWRoot", "");
  if (!root.empty()) root = probe.ExpandEnvironment(root);
  constexpr const char* kVirtualRoots = "SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters\\Virtual Roots\\";
  // "/" is tried first and "/," second, each only while no root has been found yet. A root found
  // from PathWWWRoot skips both.
  for (const char* value : {"/", "/,"}) {
    if (!root.empty()) break;
    root = CutAtComma(probe.RegistryString(RegistryHive::LocalMachine, kVirtualRoots, value, ""));
  }
  return root;
}

std::string FirstCdRom(SystemProbe& probe) {
  // Drives are tried from A to Z and the first CD-ROM drive wins. The result is empty when there
  // is none.
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (probe.IsCdRomDrive(letter)) return std::string(1, letter) + ":\\";
  return {};
}

std::string SystemFolderFor(SystemProbe& probe, const std::string& bitnessMode) {
  std::string folder;
  // Under WOW64 in the "Win32" bitness mode, the 32-bit system folder is used. If it cannot be
  // found, the result falls back to the normal system folder.
  if (probe.IsWow64() && bitnessMode == "Win32") folder = probe.SystemWow64Folder();
  if (folder.empty()) folder = probe.SystemFolder();
  return folder;
}

std::string QuickLaunch(SystemProbe& probe, const std::string& bitnessMode) {
  std::string appData = probe.RegistryString(RegistryHive::CurrentUser,
                                             "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\",
                                             "AppData", bitnessMode);
  if (appData.empty()) return {};
  // This path already ends in a backslash, so WithTrailingBackslash in FolderLocation leaves it
  // unchanged.
  return appData + "\\Microsoft\\Internet Explorer\\Quick Launch\\";
}

std::string FolderOf(const FolderRow& row, bool allUsers, SystemProbe& probe, const std::string& bitnessMode) {
  switch (row.source) {
    case FolderSource::Special:
      return probe.SpecialFolder(allUsers ? row.allUsers : row.perUser);
    case FolderSource::BootDir:
      return probe.RegistryString(RegistryHive::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup",
                                  "BootDir", bitnessMode);
    case FolderSource::CdRom:
      return FirstCdRom(probe);
    case FolderSource::ProgramFiles:
      return probe.RegistryString(RegistryHive::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                  allUsers ? "CommonFilesDir" : "ProgramFilesDir", bitnessMode);
    case FolderSource::System:
      return SystemFolderFor(probe, bitnessMode);
    case FolderSource::Windows:
      return probe.WindowsFolder();
    case FolderSource::QuickLaunch:
      return QuickLaunch(probe, bitnessMode);
    case FolderSource::WebRoot:
      return WebRoot(probe);
    case FolderSource::Nothing:
      return {};
  }
  // Reached only for a value outside the enumeration, and it then gives an empty folder.
  return {};
}

// ---------------------------------------------------------------------------
// Operating-system names of "Get OS or SP Level".

struct OsNameRow {
  bool nt;
  uint32_t major;
  uint32_t minor;
  const char* name;
  // A null serverName means servers keep the desktop name.
  const char* serverName;  // for a server, when it differs
  // The lowest service pack at which a server gets serverName. For version 6.0, a server without a
  // service pack is still named "VISTA".
  int serverMinServicePack;
};

// The first row that matches nt, major and minor decides the name.
constexpr OsNameRow kOsNames[] = {
    {true, 4, 0, "NT4", nullptr, 0},       {true, 5, 0, "2000", nullptr, 0},
    {true, 5, 1, "XP", nullptr, 0},        {true, 5, 2, "2003", nullptr, 0},
    {true, 6, 0, "VISTA", "2008", 1},      {true, 6, 1, "SEVEN", "2008R2", 0},
    {true, 6, 2, "METRO", "SERVER8", 0},   {false, 4, 0, "95", nullptr, 0},
    {false, 4, 10, "98", nullptr, 0},      {false, 4, 11, "98SE", nullptr, 0},
    {false, 4, 90, "ME", nullptr, 0},
};

// ---------------------------------------------------------------------------
// Handlers

void GetSystemSettings(Interpreter& in, SystemProbe& probe) {
  CommandContext ctx(in);
  std::string target = ctx.TargetAsWritten(1);
  int64_t code = ctx.Integer(2);
  // IISHOST is read on every call, but only code 59 uses it.
  ctx.Set(target, SystemSetting(code, probe, in.bitnessMode, ctx.Get("IISHOST")));
}

void GetFolderLocation(Interpreter& in, SystemProbe& probe) {
  CommandContext ctx(in);
  std::string target = ctx.TargetAsWritten(1);
  int64_t code = ctx.Integer(2);
  // Parameter 3 true selects the all-users variant of the folder.
  ctx.Set(target, FolderLocation(code, ctx.Bool(3), probe, in.bitnessMode));
}

void GetOsOrSpLevel(Interpreter& in, SystemProbe& probe) {
  CommandContext ctx(in);
  std::string target = ctx.TargetAsWritten(1);
  OsVersion version = EffectiveVersion(probe.Version());
  // Parameter 2 true gives the OS name, for example "XP"; false gives the service-pack number,
  // with 0 when there is none.
  ctx.Set(target, ctx.Bool(2) ? OsName(version) : std::to_string(ServicePackLevel(version.servicePack)));
}

}  // namespace

Version4 ParseVersion4(std::string_view text) {
  Version4 version{};
  // At most four parts are read and any later ones are ignored. Example: "8.00.6001.18702" gives
  // {8, 0, 6001, 18702}.
  for (size_t i = 0; i < version.size() && !text.empty(); ++i) {
    size_t dot = text.find('.');
    std::string_view part = text.substr(0, dot);
    uint64_t value = 0;
    for (char c : part) {
      // Reading stops at the first non-digit inside a part, so "0beta" counts as 0 and "7.0beta.1"
      // gives {7, 0, 1, 0}.
      if (c < '0' || c > '9') break;
      // The check lets value × 10 + 9 still fit in 64 bits; any digits beyond that are dropped.
      if (value > (UINT64_MAX - 9) / 10) break;  // absurdly long: keep what fits
      value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    version[i] = value;
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  }
  return version;
}

int ServicePackLevel(std::string_view servicePack) {
  // Searching from 10 down means "Service Pack 10" is read as 10, not as 1. Any text without a
  // digit from 1 to 10, including empty text, gives 0.
  for (int n = 10; n >= 1; --n)
    if (servicePack.find(std::to_string(n)) != std::string_view::npos) return n;
  return 0;
}

OsVersion EffectiveVersion(OsVersion version) {
  // A 9x version 4.10 with a build above this threshold is treated as 4.11, which kSettings row 21
  // and the "98SE" name match.
  if (!version.nt && version.major == 4 && version.minor == 10 && version.build > 67766445) version.minor = 11;
  return version;
}

std::string OsName(const OsVersion& version) {
  for (const OsNameRow& row : kOsNames) {
    if (row.nt != version.nt || row.major != version.major || row.minor != version.minor) continue;
    // On a server, the server name is used only from the row's minimum service pack onward.
    bool serverName = row.serverName && version.server &&
                      ServicePackLevel(version.servicePack) >= row.serverMinServicePack;
    return serverName ? row.serverName : row.name;
  }
  return "UNKNOWN";
}

std::string SystemSetting(int64_t code, SystemProbe& probe, const std::string& bitnessMode,
                          const std::string& iisHost) {
  // A negative code or one past the last row returns an empty string instead of "false".
  if (code < 0 || code >= static_cast<int64_t>(std::size(kSettings))) return {};
  const SettingRow& row = kSettings[code];
  const auto& arg = row.arg;
  switch (row.fact) {
    case Fact::GroupMember:
      return Text(probe.IsGroupMember(arg[0]));
    case Fact::MemoryAtLeast:
      // A machine reports a little less than its fitted memory; 2 MB of allowance.
      return Text((arg[0] - 2) * kMegabyte <= probe.PhysicalMemory());
    case Fact::ScreenAtLeast: {
      SystemProbe::Display d = probe.Screen();
      auto fits = [](int w, int h, uint32_t W, uint32_t H) { return w >= static_cast<int>(W) && h >= static_cast<int>(H); };
      // Both orientations are tried, so a 768 × 1024 portrait screen passes the 1024 × 768 row.
      return Text(fits(d.width, d.height, arg[0], arg[1]) || fits(d.height, d.width, arg[0], arg[1]));
    }
    case Fact::DepthAtLeast:
      return Text(probe.Screen().bitsPerPixel >= static_cast<int>(arg[0]));
    case Fact::NotNt:
      return Text(!probe.Version().nt);
    case Fact::Nt:
      return Text(probe.Version().nt);
    case Fact::VersionAtLeast:
      return Text(VersionAtLeast(EffectiveVersion(probe.Version()), arg[0], arg[1]));
    case Fact::ServicePackAtLeast:
      return Text(ServicePackLevel(probe.Version().servicePack) >= static_cast<int>(arg[0]));
    case Fact::LanguageId: {
      std::optional<uint16_t> language = SystemLanguage(probe);
      return language ? std::to_string(*language) : std::string();
    }
    case Fact::LanguageName: {
      std::optional<uint16_t> language = SystemLanguage(probe);
      return language ? probe.LanguageName(*language) : std::string();
    }
    case Fact::RegisteredOwner:
      return RegisteredValue(probe, probe.Version(), "RegisteredOwner", bitnessMode);
    case Fact::RegisteredOrganization:
      return RegisteredValue(probe, probe.Version(), "RegisteredOrganization", bitnessMode);
    case Fact::ShdocvwAtLeast:
      return ShdocvwCheck(probe, RowVersion(row));
    case Fact::IisAtLeast:
      return Text(IisAtLeast(probe, arg[0], arg[1]));
    case Fact::IisAnonymousUser:
      return probe.IisAnonymousUser(iisHost);
    case Fact::UserName:
      return probe.UserName();
    case Fact::ComputerName:
      return probe.ComputerName();
    case Fact::UserDomain:
      // The domain is reported only on NT; 9x gets an empty string.
      return probe.Version().nt ? probe.UserDomain() : std::string();
    case Fact::PrivilegeLevel:
      return PrivilegeLevel(probe);
    case Fact::Dpi:
      return std::to_string(probe.Screen().dpi);
    case Fact::Wow64:
      return Text(probe.IsWow64());
    case Fact::TabletPc:
      return Text(probe.IsTabletPc());
    case Fact::MediaCenter:
      return Text(probe.IsMediaCenter());
    case Fact::Server:
      return Text(probe.Version().server);
    case Fact::VMware:
      return Text(probe.VMwarePresent());
    case Fact::VirtualPc:
      return Text(probe.VirtualPcPresent());
    case Fact::IeAtLeast:
      return Text(IeAtLeast(probe, RowVersion(row), bitnessMode));
    case Fact::PhysicalMachine:
      // A machine counts as physical only when none of the three virtual-machine signs is present.
      return Text(!probe.VMwarePresent() && !probe.VirtualPcPresent() && !probe.MicrosoftBoard());
    case Fact::Architecture:
      return Architecture(probe.ProcessorArchitecture());
    case Fact::ServerAtLeast: {
      OsVersion v = EffectiveVersion(probe.Version());
      // Example: row 76 {6, 0, 1} is true for a 6.0 server with SP1 and for any 6.1 server, and
      // false for a 6.0 server without a service pack or for any non-server.
      bool later = v.major > arg[0] || (v.major == arg[0] && v.minor > arg[1]);
      bool same = v.major == arg[0] && v.minor == arg[1];
      bool servicePack = ServicePackLevel(v.servicePack) >= static_cast<int>(arg[2]);
      return Text(v.server && (later || (same && servicePack)));
    }
    case Fact::Elevated:
      return Text(probe.IsElevated());
    case Fact::ScreenWidth:
      return std::to_string(probe.Screen().width);
    case Fact::ScreenHeight:
      return std::to_string(probe.Screen().height);
    case Fact::MemoryMb:
      // Rounds to the nearest megabyte, so 2047.6 MB reports 2048.
      return std::to_string((probe.PhysicalMemory() + kMegabyte / 2) / kMegabyte);
    case Fact::MicrosoftVm:
      return Text(probe.MicrosoftBoard() && !probe.VirtualPcPresent());
  }
  return {};
}

std::string FolderLocation(int64_t code, bool allUsers, SystemProbe& probe, const std::string& bitnessMode) {
  if (code < 0 || code >= static_cast<int64_t>(std::size(kFolders))) return {};
  std::string folder = FolderOf(kFolders[code], allUsers, probe, bitnessMode);
  // A trailing backslash is added only to a folder that was found; a missing folder stays empty.
  return folder.empty() ? folder : WithTrailingBackslash(folder);
}

void RegisterSystemInfoCommands(CommandTable& table, SystemProbe& probe) {
  // The lambdas keep only a pointer, so the probe must outlive the table and every command run
  // through it.
  SystemProbe* p = &probe;
  table.Add("Get System Settings", [p](Interpreter& in) { GetSystemSettings(in, *p); });
  table.Add("Get Folder Location", [p](Interpreter& in) { GetFolderLocation(in, *p); });
  table.Add("Get OS or SP Level", [p](Interpreter& in) { GetOsOrSpLevel(in, *p); });
}

}  // namespace qm
