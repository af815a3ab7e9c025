/*
 * Tests how libraries get registered. The kind of library is chosen from the file extension, with
 * case ignored. A program's command line is quoted and gets /regserver or /unregserver. The
 * Register Library script command runs against the recording registrar of SystemCommandTest and
 * stores TRUE or FALSE in its result variable.
 */
#include "system/library_registration.h"

#include <gtest/gtest.h>

#include "system_command_test_support.h"

namespace qm {
namespace {

TEST(LibraryRegistrationTest, KindByExtension) {
  struct Case {
    const char* path;
    LibraryKind kind;
  } cases[] = {
      {"C:\\A\\types.tlb", LibraryKind::TypeLibrary}, {"C:\\A\\TYPES.TLB", LibraryKind::TypeLibrary},
      {"C:\\A\\server.exe", LibraryKind::Program},    {"C:\\A\\Server.Exe", LibraryKind::Program},
      {"C:\\A\\ctl.dll", LibraryKind::SelfRegistering}, {"C:\\A\\ctl.ocx", LibraryKind::SelfRegistering},
      {"C:\\a.tlb\\noext", LibraryKind::SelfRegistering},
  };
  // Only the last path component's extension counts, so "a.tlb\noext" has none and is treated as
  // self-registering.
  for (const Case& c : cases) EXPECT_EQ(LibraryKindOf(c.path), c.kind) << c.path;
}

TEST(LibraryRegistrationTest, ServerCommandLineIsQuoted) {
  EXPECT_EQ(RegistrationCommandLine("C:\\Program Files\\A\\srv.exe", true), "\"C:\\Program Files\\A\\srv.exe\" /regserver");
  EXPECT_EQ(RegistrationCommandLine("C:\\A\\srv.exe", false), "\"C:\\A\\srv.exe\" /unregserver");
  // A path that contains a quote gives no command line at all, so it cannot break out of its
  // quotes.
  EXPECT_FALSE(RegistrationCommandLine("C:\\A\\srv.exe\" /evil", true));
}

class RegisterLibraryTest : public testing::SystemCommandTest {};

TEST_F(RegisterLibraryTest, DispatchesByKindAndStoresTheResult) {
  // "FALSE" unregisters, while "-1" and "true" still register. The "$R2$" result name is stored
  // without expansion, and "r3" is upper-cased.
  RunScript({
      {"Set Variable", {"DIR", "C:\\\\Program Files\\\\A\\\\"}},
      {"Register Library", {"$DIR$types.tlb", "TRUE", "R1"}},
      {"Register Library", {"$DIR$srv.exe", "FALSE", "$R2$"}},
      {"Register Library", {"$DIR$ctl.dll", "-1", "r3"}},
      {"Register Library", {"$DIR$ctl.dll", "true", ""}},
  });
  // A program is recorded as "Start <path> | <command line>", and both type libraries and DLLs are
  // recorded by the call made.
  std::vector<std::string> calls{
      "RegisterTypeLib C:\\Program Files\\A\\types.tlb",
      "Start C:\\Program Files\\A\\srv.exe | \"C:\\Program Files\\A\\srv.exe\" /unregserver",
      "DllRegisterServer C:\\Program Files\\A\\ctl.dll",
      "DllRegisterServer C:\\Program Files\\A\\ctl.dll",
  };
  EXPECT_EQ(registrar.calls, calls);
  EXPECT_EQ(vars.Get("R1"), "TRUE");
  EXPECT_EQ(vars.Get("$R2$"), "TRUE") << "the result variable is taken as written";
  EXPECT_TRUE(vars.Exists("R3")) << "created upper-cased";
  EXPECT_EQ(vars.Get("R3"), "TRUE");
}

TEST_F(RegisterLibraryTest, FailureStoresFalse) {
  // The registrar reports failure for every call, so each result variable must hold FALSE.
  registrar.answer = false;
  RunScript({
      {"Register Library", {"C:\\A\\missing.tlb", "TRUE", "R"}},
      {"Register Library", {"C:\\A\\q\"uote.exe", "TRUE", "Q"}},
  });
  EXPECT_EQ(vars.Get("R"), "FALSE");
  EXPECT_EQ(vars.Get("Q"), "FALSE");
  // The quoted .exe path is refused before the registrar is reached, yet its variable still gets
  // FALSE.
  EXPECT_EQ(registrar.calls.size(), 1u) << "a quoted path never starts";
}

}  // namespace
}  // namespace qm
