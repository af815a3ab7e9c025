// The system information facts over the real system (Windows build, under Wine:
// a 64-bit prefix by default, where the engine runs under WOW64).
#include <windows.h>

#include <gtest/gtest.h>

#include "script/text.h"
#include "script/variables.h"
#include "system/system_info.h"
#include "system/system_probe_win32.h"
#include "win32/files.h"

namespace qm {
namespace {

// Returns the folder that GetWindowsDirectoryA reports, with a trailing backslash, so the folder
// expectations below can append "system32\\" or "syswow64\\" directly. The buffer is zeroed, so a
// failed call gives an empty string rather than garbage.
std::string WindowsFolder() {
  char buffer[MAX_PATH] = {};
  ::GetWindowsDirectoryA(buffer, MAX_PATH);
  return WithTrailingBackslash(buffer);
}

// Reads one numbered setting through the real Win32 probe, with "localhost" as the machine name.
// The mode defaults to "Win32", the same view the folder test passes explicitly.
std::string Setting(int code, const std::string& mode = "Win32") {
  return SystemSetting(code, Win32Probe(), mode, "localhost");
}

TEST(SystemProbeWin32Test, AccountAndPlatform) {
  EXPECT_TRUE(IsNtPlatform());
  // The test prefix's user is an administrator.
  EXPECT_TRUE(PassesAdministratorTest());
  // These four answers rest on the prefix user passing the administrator test checked just above.
  EXPECT_EQ(Setting(0), "TRUE");
  EXPECT_EQ(Setting(63), "ADMIN");
  EXPECT_EQ(Setting(17), "FALSE");
  EXPECT_EQ(Setting(18), "TRUE");
  EXPECT_FALSE(Setting(60).empty());
  std::string computer = Setting(61);
  EXPECT_FALSE(computer.empty());
  // A Windows computer name holds at most 15 characters, so a longer answer means the probe
  // returned some other string.
  EXPECT_LE(computer.size(), 15u);
}

TEST(SystemProbeWin32Test, VersionAndName) {
  OsVersion version = Win32Probe().Version();
  EXPECT_TRUE(version.nt);
  // The version is passed through EffectiveVersion before it is named. The failure message prints
  // major.minor so that an unnamed version can be identified.
  std::string name = OsName(EffectiveVersion(version));
  EXPECT_NE(name, "UNKNOWN") << version.major << "." << version.minor;
  // Exact names are pinned only for version 6.1, where the server flag chooses between the two
  // names. Any other version just has to map to some known name.
  if (version.major == 6 && version.minor == 1) {
    EXPECT_EQ(name, version.server ? "2008R2" : "SEVEN");
    EXPECT_EQ(Setting(79), "TRUE");
    EXPECT_EQ(Setting(87), "FALSE");
  }
}

TEST(SystemProbeWin32Test, MachineFacts) {
  // The screen settings must match GetSystemMetrics exactly, written as decimal text.
  EXPECT_EQ(Setting(82), std::to_string(::GetSystemMetrics(SM_CXSCREEN)));
  EXPECT_EQ(Setting(83), std::to_string(::GetSystemMetrics(SM_CYSCREEN)));
  EXPECT_GT(std::stoll(Setting(84)), 0);
  EXPECT_EQ(Setting(1), "TRUE");
  std::string arch = Setting(75);
  EXPECT_TRUE(arch == "X86" || arch == "AMD64") << arch;
  // Setting(65) must equal the boolean text of whether the architecture is "AMD64", so the two
  // settings can never disagree.
  EXPECT_EQ(Setting(65), BoolText(arch == "AMD64"));

  // The virtual-machine tests execute instructions that fault on other machines:
  // they must come back with an answer, and agree with the combined settings.
  std::string vmware = Setting(70), virtualPc = Setting(71), physical = Setting(74), microsoftVm = Setting(90);
  EXPECT_TRUE(vmware == "TRUE" || vmware == "FALSE");
  // Setting(71) is expected to be FALSE on every machine this runs on.
  EXPECT_EQ(virtualPc, "FALSE");
  // A positive answer from either detector rules out a physical machine. When both detectors
  // answer FALSE, nothing is asserted about Setting(74).
  if (vmware == "TRUE" || microsoftVm == "TRUE") {
    EXPECT_EQ(physical, "FALSE");
  }

  std::string language = Setting(33);
  // ASSERT stops the test here, because std::stoi on an empty string would throw instead of
  // failing cleanly.
  ASSERT_FALSE(language.empty()) << "winver.exe has a version resource";
  EXPECT_GT(std::stoi(language), 0);
  EXPECT_FALSE(Setting(34).empty());
}

TEST(SystemProbeWin32Test, Folders) {
  SystemProbe& probe = Win32Probe();
  bool wow64 = probe.IsWow64();
  std::string windows = WindowsFolder();
  // Code 23 depends on the view. "x64" always gives system32, while "Win32" under WOW64 gives
  // syswow64.
  EXPECT_TRUE(EqualsNoCase(FolderLocation(25, false, probe, "Win32"), windows));
  EXPECT_TRUE(EqualsNoCase(FolderLocation(23, false, probe, "x64"), windows + "system32\\"));
  EXPECT_TRUE(EqualsNoCase(FolderLocation(23, false, probe, "Win32"), windows + (wow64 ? "syswow64\\" : "system32\\")));

  std::string programFiles = FolderLocation(20, false, probe, "Win32");
  std::string commonFiles = FolderLocation(20, true, probe, "Win32");
  EXPECT_TRUE(win32::FolderExists(programFiles)) << programFiles;
  // For code 20, the all-users answer must lie inside the per-user folder.
  EXPECT_TRUE(StartsWithNoCase(commonFiles, programFiles)) << commonFiles;
  // Under WOW64, the Win32 view's program folder is the "(x86)" one and the x64 view's is not. In
  // both views the all-users folder still starts with the per-user one.
  if (wow64) {
    EXPECT_NE(programFiles.find("(x86)"), std::string::npos) << programFiles;
    std::string native = FolderLocation(20, false, probe, "x64");
    EXPECT_EQ(native.find("(x86)"), std::string::npos) << native;
    EXPECT_TRUE(StartsWithNoCase(FolderLocation(20, true, probe, "x64"), native));
  }

  // Every one of these codes must give a non-empty folder ending in a backslash, both for the
  // current user and for all users.
  for (int code : {2, 12, 14, 15, 17, 18, 28}) {
    for (bool allUsers : {false, true}) {
      std::string folder = FolderLocation(code, allUsers, probe, "Win32");
      EXPECT_FALSE(folder.empty()) << "code " << code << (allUsers ? " for all users" : "");
      EXPECT_EQ(folder.back(), '\\') << folder;
    }
  }
  EXPECT_TRUE(win32::FolderExists(FolderLocation(15, true, probe, "Win32")));
  // Code 29 yields an empty string rather than a folder.
  EXPECT_EQ(FolderLocation(29, false, probe, "Win32"), "");
}

}  // namespace
}  // namespace qm
