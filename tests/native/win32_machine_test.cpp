// The native engine's machine over Win32 under Wine (a 64-bit prefix): files in
// use, restart moves, file-system redirection and registry views, INI files,
// the log files' appends, and a whole operation run on it.
#include "native/win32_machine.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "native/executor.h"
#include "native/registry_data.h"
#include "win32/files.h"
#include "win32/fs_redirection.h"
#include "win32/handles.h"
#include "win32/registry.h"

namespace qm::native {
namespace {

// Each test gets a fresh Win32Machine and its own scratch folder under the temp path; TearDown
// removes the folder even after a failed assertion in the test body.
class Win32MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, temp);
    // The process ID keeps parallel runs apart, and the trailing backslash lets tests append names
    // straight onto root_, since GetTempPathA's result already ends in one.
    root_ = std::string(temp) + "qm-machine-" + std::to_string(::GetCurrentProcessId()) + "\\";
    ASSERT_TRUE(win32::ForceDirectories(root_));
  }
  void TearDown() override { win32::DeleteTree(root_); }
  void Write(const std::string& name, const std::string& content) {
    win32::WriteWholeFile(root_ + name, content);
  }
  std::string root_;
  Win32Machine machine;
};

TEST_F(Win32MachineTest, AFileHeldOpenCanNeitherGoNorMoveButALoadedLibraryMoves) {
  Write("held.txt", "held");
  {
    // Share mode 0 lets no other open coexist with this handle, so the exclusive open, the erase
    // and the rename must all fail with a sharing violation while it lives; the inner scope closes
    // it before the next check.
    win32::UniqueHandle held(::CreateFileA((root_ + "held.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    EXPECT_FALSE(machine.CanOpenExclusively(root_ + "held.txt"));
    EXPECT_EQ(machine.EraseFile(root_ + "held.txt"), static_cast<uint32_t>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(machine.Rename(root_ + "held.txt", root_ + "held.txt.0", false), static_cast<uint32_t>(ERROR_SHARING_VIOLATION));
  }
  EXPECT_TRUE(machine.CanOpenExclusively(root_ + "held.txt"));

  char program[MAX_PATH];
  ::GetModuleFileNameA(nullptr, program, MAX_PATH);
  std::string library = ExtractFileDir(program) + "zyr.lib";
  ASSERT_TRUE(::CopyFileA(library.c_str(), (root_ + "inuse.dll").c_str(), FALSE));
  win32::Library loaded = win32::Library::Load((root_ + "inuse.dll").c_str());
  ASSERT_TRUE(loaded);
  // Once the copy is loaded as a module, erasing must fail with some error while renaming must
  // succeed: a library in use can be moved aside but not deleted.
  EXPECT_NE(machine.EraseFile(root_ + "inuse.dll"), 0u);
  EXPECT_EQ(machine.Rename(root_ + "inuse.dll", root_ + "inuse.dll.0", false), 0u);
}

TEST_F(Win32MachineTest, MovesAtRestartAreQueuedForTheSystem) {
  Write("later.txt", "x");
  // The queued move lands in the system's PendingFileRenameOperations value, so the test looks for
  // its own entry by the folder prefix every run shares.
  ASSERT_EQ(machine.MoveAtRestart(root_ + "later.txt", ""), 0u);
  auto pending = win32::ReadValue(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager",
                                  "PendingFileRenameOperations", 0);
  ASSERT_TRUE(pending);
  EXPECT_NE(pending->data.find("qm-machine-"), std::string::npos);
}

TEST_F(Win32MachineTest, TheBitnessModeSwitchesRedirectionAndTheRegistryView) {
  // Only a 32-bit test process on 64-bit Windows sees redirection, so anywhere else the test is
  // skipped.
  if (!win32::IsWow64Process()) GTEST_SKIP() << "not a 64-bit Windows";
  std::string kernel = machine.SystemFolder(false) + "kernel32.dll";
  EXPECT_FALSE(machine.IsImage64(kernel)) << "the 32-bit system folder";
  {
    // Redirection stays off for as long as the returned shared_ptr lives; leaving the scope
    // restores it, which the check after the block confirms.
    std::shared_ptr<void> bracket = machine.FileSystemBracket("x64");
    EXPECT_TRUE(machine.IsImage64(kernel)) << "redirection off: the native system folder";
  }
  EXPECT_FALSE(machine.IsImage64(kernel));
  ASSERT_TRUE(machine.Version(kernel));

  const std::string key = "SOFTWARE\\QuillmereMachineTest";
  // The value goes through the 64-bit view only, so the key must exist there but not in the 32-bit
  // view, and the DWORD reads back as 7.
  ASSERT_EQ(machine.WriteValue(RegRoot::LocalMachine, key, "v", DwordValue(7), RegView::Bits64), 0u);
  EXPECT_TRUE(machine.KeyExists(RegRoot::LocalMachine, key, RegView::Bits64));
  EXPECT_FALSE(machine.KeyExists(RegRoot::LocalMachine, key, RegView::Bits32));
  EXPECT_EQ(ValueDword(*machine.ReadValue(RegRoot::LocalMachine, key, "v", RegView::Bits64)), 7u);
  win32::DeleteKeyTree(HKEY_LOCAL_MACHINE, key, win32::RegistryView(true));
}

TEST_F(Win32MachineTest, FilesFoldersIniAndLogAppends) {
  Write("a.txt", "a");
  ASSERT_EQ(machine.CreateFolder(root_ + "sub", false), 0u);
  Write("sub\\b.txt", "bb");
  Write("sub\\c.log", "c");
  // A recursive search for *.txt finds a.txt and sub\b.txt but not sub\c.log; the top-level file
  // comes first, paths are relative to root_ and sizes are in bytes (2 for "bb"). Without
  // recursion only a.txt remains.
  std::vector<FoundFile> found = machine.FindFiles(root_, "*.txt", true);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1].relative, "sub\\b.txt");
  EXPECT_EQ(found[1].size, 2);
  EXPECT_EQ(machine.FindFiles(root_, "*.txt", false).size(), 1u);

  // Copying onto an existing file fails with ERROR_FILE_EXISTS, so replacing takes a copy to a new
  // name and then a Rename whose third argument is true, after which sub\b.txt holds "a".
  EXPECT_EQ(machine.CopyWithProgress(root_ + "a.txt", root_ + "sub\\b.txt", false, [](int64_t) { return true; }),
            static_cast<uint32_t>(ERROR_FILE_EXISTS))
      << "a copy never replaces a file";
  EXPECT_EQ(machine.CopyWithProgress(root_ + "a.txt", root_ + "copy.txt", false, [](int64_t) { return true; }), 0u);
  EXPECT_EQ(machine.Rename(root_ + "copy.txt", root_ + "sub\\b.txt", true), 0u);
  EXPECT_EQ(*machine.ReadFile(root_ + "sub\\b.txt"), "a");

  std::string ini = root_ + "app.ini";
  // The value comes back exactly, comma and blank included; writing std::nullopt removes the key,
  // after which ReadIni returns an empty string.
  EXPECT_EQ(machine.WriteIni(ini, "Main", "Key", std::string("a, b")), 0u);
  EXPECT_EQ(machine.ReadIni(ini, "Main", "Key"), "a, b");
  EXPECT_EQ(machine.WriteIni(ini, "Main", "Key", std::nullopt), 0u);
  EXPECT_EQ(machine.ReadIni(ini, "Main", "Key"), "");

  uint32_t error = 0;
  std::unique_ptr<AppendFile> log = machine.OpenForAppend(root_ + "x.log", error);
  ASSERT_TRUE(log);
  // Each line is 5 bytes, so Size is 10; Truncate(5) drops "two\r\n" and the next append starts at
  // byte 5, giving "one\r\nthree\r\n". Resetting the pointer closes the file before it is read
  // back.
  EXPECT_EQ(log->Append("one\r\n"), 0u);
  EXPECT_EQ(log->Append("two\r\n"), 0u);
  EXPECT_EQ(log->Size(), 10);
  EXPECT_EQ(log->Truncate(5), 0u);
  EXPECT_EQ(log->Append("three\r\n"), 0u);
  log.reset();
  EXPECT_EQ(*machine.ReadFile(root_ + "x.log"), "one\r\nthree\r\n");
  machine.BroadcastEnvironmentChange();  // answers in time even with windows around
}

}  // namespace
}  // namespace qm::native
