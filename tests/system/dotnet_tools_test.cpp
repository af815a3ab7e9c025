/*
 * Tests the .NET helpers: framework tool paths and the search for framework folders, the argument
 * texts of the tools, global assembly cache paths, packed product codes and the removal tool's
 * configuration. It then runs the assembly commands against the fake dotNet runner, whose
 * per-program exit codes decide whether the next framework version is tried. In these tests a
 * program without a set exit code counts as failed, so every version is tried. The tests check the
 * program, arguments, folder and flags of each recorded run.
 */
#include "system/dotnet_tools.h"

#include <gtest/gtest.h>

#include "system/dotnet_framework.h"
#include "system/packed_code.h"
#include "system/removal_tool_config.h"
#include "system_command_test_support.h"

namespace qm {
namespace {

// The framework root under the install folder, with a trailing backslash, used to build expected
// tool paths.
const std::string kFw = "C:\\Windows\\Microsoft.NET\\Framework\\";

// A Windows folder with or without a trailing backslash gives the same path. The versions are
// listed newest first, and that order sets which folder is tried first.
TEST(DotNetFrameworkTest, ToolPaths) {
  EXPECT_EQ(FrameworkToolPath("C:\\Windows\\", kFramework4, "regasm.exe"), kFw + "v4.0.30319\\regasm.exe");
  EXPECT_EQ(FrameworkToolPath("C:\\Windows", kFramework11, "ngen.exe"), kFw + "v1.1.4322\\ngen.exe");
  std::vector<std::string_view> order(kFrameworkVersions.begin(), kFrameworkVersions.end());
  EXPECT_EQ(order, (std::vector<std::string_view>{"v4.0.30319", "v2.0.50727", "v1.1.4322"}));
}

// Counts every read so that the tests can see which lookups the locator caches.
class FakeFrameworkRegistry : public FrameworkRegistry {
 public:
  std::string root = "C:\\Windows\\Microsoft.NET\\Framework";
  std::set<std::string> policies;
  int rootReads = 0, policyReads = 0;
  std::string InstallRoot() override {
    ++rootReads;
    return root;
  }
  bool PolicyKeyExists(std::string_view policy) override {
    ++policyReads;
    return policies.count(std::string(policy)) != 0;
  }
};

// Newest picks the first version in kFrameworkVersions whose policy key exists. A specific choice
// gives its folder only when its own key exists, so V2 with only "v4.0" gives an empty folder.
TEST(DotNetFrameworkTest, FolderByChoice) {
  struct Case {
    std::set<std::string> policies;
    FrameworkChoice choice;
    std::string folder;
  } cases[] = {
      {{"v4.0", "v2.0", "v1.1"}, FrameworkChoice::Newest, kFw + "v4.0.30319\\"},
      {{"v2.0", "v1.1"}, FrameworkChoice::Newest, kFw + "v2.0.50727\\"},
      {{"v1.1"}, FrameworkChoice::Newest, kFw + "v1.1.4322\\"},
      {{}, FrameworkChoice::Newest, ""},
      {{"v4.0", "v2.0"}, FrameworkChoice::V2, kFw + "v2.0.50727\\"},
      {{"v4.0"}, FrameworkChoice::V2, ""},
      {{"v4.0", "v1.1"}, FrameworkChoice::V11, kFw + "v1.1.4322\\"},
      {{"v4.0"}, FrameworkChoice::V4, kFw + "v4.0.30319\\"},
  };
  for (const Case& c : cases) {
    FakeFrameworkRegistry registry;
    registry.policies = c.policies;
    FrameworkLocator locator(registry);
    EXPECT_EQ(locator.Folder(c.choice), c.folder);
  }
}

// The install root is read once per locator. A repeated choice is answered from the cache, and
// only the new V2 choice costs another policy read. Without an install root the folder is empty
// even when a policy key exists.
TEST(DotNetFrameworkTest, LooksUpOnceAndNeedsAnInstallRoot) {
  FakeFrameworkRegistry registry;
  registry.policies = {"v2.0"};
  FrameworkLocator locator(registry);
  locator.Folder(FrameworkChoice::Newest);
  int policyReads = registry.policyReads;
  EXPECT_EQ(locator.Folder(FrameworkChoice::Newest), kFw + "v2.0.50727\\");
  EXPECT_EQ(locator.Folder(FrameworkChoice::V2), kFw + "v2.0.50727\\");
  EXPECT_EQ(registry.rootReads, 1);
  EXPECT_EQ(registry.policyReads, policyReads + 1) << "only the new choice looked up";

  FakeFrameworkRegistry noRoot;
  noRoot.root.clear();
  noRoot.policies = {"v4.0"};
  EXPECT_EQ(FrameworkLocator(noRoot).Folder(FrameworkChoice::Newest), "");
}

// The path is always quoted. With both options set, ngen and installutil put an empty verb before
// the path, which leaves a leading blank. ToolCommandLine quotes the program and adds a blank and
// the arguments only when they are not empty.
TEST(DotNetToolsTest, ArgumentTexts) {
  EXPECT_EQ(RegasmArguments("C:\\a b\\x.dll", true, false), "/tlb \"C:\\a b\\x.dll\" /silent");
  EXPECT_EQ(RegasmArguments("x.dll", false, false), "/tlb /unregister \"x.dll\" /silent");
  EXPECT_EQ(RegasmArguments("x.dll", true, true), "/tlb /codebase \"x.dll\" /silent");
  EXPECT_EQ(RegasmArguments("x.dll", false, true), "/tlb /unregister /codebase \"x.dll\" /silent");
  EXPECT_EQ(NgenArguments("x.dll", true, false), "install \"x.dll\"");
  EXPECT_EQ(NgenArguments("x.dll", false, false), "uninstall \"x.dll\"");
  EXPECT_EQ(NgenArguments("x.dll", true, true), " \"x.dll\"");
  EXPECT_EQ(NgenArguments("x.dll", false, true), "/delete \"x.dll\"");
  EXPECT_EQ(InstallUtilArguments("x.dll", true), " \"x.dll\"");
  EXPECT_EQ(InstallUtilArguments("x.dll", false), "/u \"x.dll\"");
  EXPECT_EQ(RemovalArguments("Acme.Core", "1.2.0.0"), "/u \"Acme.Core,Version=1.2.0.0\"");
  EXPECT_EQ(ToolCommandLine({"C:\\Tools\\t.exe", "/x", "", true, false}), "\"C:\\Tools\\t.exe\" /x");
  EXPECT_EQ(ToolCommandLine({"C:\\Tools\\t.exe", "", "", true, false}), "\"C:\\Tools\\t.exe\"");
}

// Any double quote in a path, a name, a version or the program makes the builder return no value
// instead of a command text.
TEST(DotNetToolsTest, EmbeddedQuotesAreRefused) {
  const char* evil = "x.dll\" /other \"y";
  EXPECT_FALSE(RegasmArguments(evil, true, false));
  EXPECT_FALSE(NgenArguments(evil, true, true));
  EXPECT_FALSE(InstallUtilArguments(evil, false));
  EXPECT_FALSE(RemovalArguments("Acme\" /f", "1.0"));
  EXPECT_FALSE(RemovalArguments("Acme", "1\""));
  EXPECT_FALSE(ToolCommandLine({"C:\\t\".exe", "", "", true, false}));
}

// The display name must give a name, a version and a token. The four candidates share the relative
// path "name\version__token\name.dll" and are listed as MSIL, 32, 64 and then the plain folder.
TEST(DotNetToolsTest, GlobalCachePathsFromDisplayNames) {
  std::vector<std::string> paths =
      GlobalCachePaths("C:\\Windows\\", "Acme.Core, Version=1.2.0.0, Culture=neutral, PublicKeyToken=0123456789abcdef");
  std::string relative = "\\Acme.Core\\1.2.0.0__0123456789abcdef\\Acme.Core.dll";
  std::vector<std::string> expected{
      "C:\\Windows\\assembly\\GAC_MSIL" + relative, "C:\\Windows\\assembly\\GAC_32" + relative,
      "C:\\Windows\\assembly\\GAC_64" + relative, "C:\\Windows\\assembly\\GAC" + relative};
  EXPECT_EQ(paths, expected);
  EXPECT_TRUE(GlobalCachePaths("C:\\Windows\\", "Acme.Core").empty());
  EXPECT_TRUE(GlobalCachePaths("C:\\Windows\\", "Acme.Core, Version=1.0").empty()) << "no token";
}

// In the first case the first three groups are reversed character by character, "12345678" to
// "87654321" and "9ABC" to "CBA9", and the rest swap each character pair, "1234" to "2143".
// Missing braces, a wrong length, a wrong separator or a non-hex digit give an empty result.
TEST(PackedCodeTest, PackedProductCode) {
  struct Case {
    const char* guid;
    const char* packed;
  } cases[] = {
      {"{12345678-9ABC-DEF0-1234-56789ABCDEF0}", "87654321CBA90FED21436587A9CBED0F"},
      {"{6F1C2A4E-3B5D-4E8F-9A10-2B3C4D5E6F70}", "E4A2C1F6D5B3F8E4A901B2C3D4E5F607"},
      {"12345678-9ABC-DEF0-1234-56789ABCDEF0", ""},
      {"{12345678-9ABC-DEF0-1234-56789ABCDEF}", ""},
      {"{12345678-9ABC-DEF0-1234x56789ABCDEF0}", ""},
      {"{1234567G-9ABC-DEF0-1234-56789ABCDEF0}", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PackedProductCode(c.guid), c.packed) << c.guid;
}

// The configuration names its runtime in both attributes of requiredRuntime, and only the version
// 4 tool gets the legacy activation policy. RequiredRuntime gives an empty result when the element
// or its version attribute is missing.
TEST(RemovalToolConfigTest, NamesItsRuntime) {
  for (const RemovalTool& tool : {kRemovalTool4, kRemovalTool2}) {
    std::string config = RemovalToolConfig(tool.runtime);
    EXPECT_EQ(RequiredRuntime(config), tool.runtime);
    std::string v(tool.runtime);
    EXPECT_NE(config.find("<requiredRuntime safemode=\"true\" imageVersion=\"" + v + "\" version=\"" + v + "\"/>"),
              std::string::npos);
    EXPECT_EQ(config.find("useLegacyV2RuntimeActivationPolicy=\"true\"") != std::string::npos,
              tool.runtime == kFramework4);
  }
  EXPECT_EQ(RequiredRuntime("<configuration/>"), "");
  EXPECT_EQ(RequiredRuntime("<requiredRuntime imageVersion=\"v9\"/>"), "");
}

class DotNetCommandsTest : public testing::SystemCommandTest {
 protected:
  std::vector<std::string> Programs() {
    std::vector<std::string> programs;
    for (const ToolRun& run : dotNet.runs) programs.push_back(run.program);
    return programs;
  }
};

// Version 4 has no set exit code and counts as failed, so version 2's zero exit ends the search
// after two runs. The working folder is the assembly's folder, and the host pumps messages once
// per run.
TEST_F(DotNetCommandsTest, RegisterAssemblyTriesEachVersionUntilOneSucceeds) {
  dotNet.exitCodes[kFw + "v2.0.50727\\regasm.exe"] = 0;
  RunScript({
      {"Set Variable", {"APP", "C:\\Program Files\\Acme\\"}},
      {"Register Assembly", {"$APP$Acme.dll"}},
  });
  EXPECT_EQ(Programs(), (std::vector<std::string>{kFw + "v4.0.30319\\regasm.exe", kFw + "v2.0.50727\\regasm.exe"}));
  const ToolRun& run = dotNet.runs.back();
  EXPECT_EQ(run.arguments, "/tlb \"C:\\Program Files\\Acme\\Acme.dll\" /silent");
  EXPECT_EQ(run.folder, "C:\\Program Files\\Acme\\");
  EXPECT_TRUE(run.wait);
  EXPECT_FALSE(run.show);
  EXPECT_EQ(host.pumps, 2) << "the interpreter's messages are handled while tools run";
}

// The parameter is "path|install|codebase". Missing fields default to install without codebase,
// and "-1" counts as true.
TEST_F(DotNetCommandsTest, RegisterAssemblyOptions) {
  struct Case {
    const char* param;
    const char* arguments;
  } cases[] = {
      {"C:\\A\\x.dll", "/tlb \"C:\\A\\x.dll\" /silent"},
      {"C:\\A\\x.dll|FALSE", "/tlb /unregister \"C:\\A\\x.dll\" /silent"},
      {"C:\\A\\x.dll|TRUE|TRUE", "/tlb /codebase \"C:\\A\\x.dll\" /silent"},
      {"C:\\A\\x.dll|-1|", "/tlb \"C:\\A\\x.dll\" /silent"},
  };
  for (const Case& c : cases) {
    dotNet.runs.clear();
    RunScript({{"Register Assembly", {c.param}}});
    ASSERT_EQ(dotNet.runs.size(), 3u) << "no tool present: every version tried";
    EXPECT_EQ(dotNet.runs[2].program, kFw + "v1.1.4322\\regasm.exe");
    for (const ToolRun& run : dotNet.runs) EXPECT_EQ(run.arguments, c.arguments) << c.param;
  }
}

// The display name is resolved to the first candidate cache path that exists in dotNet.files, and
// the folder becomes that file's folder. If none exists, the name is passed as it is with no
// folder.
TEST_F(DotNetCommandsTest, RegisterAssemblyByDisplayName) {
  std::string name = "Acme.Core, Version=1.2.0.0, Culture=neutral, PublicKeyToken=0123456789abcdef";
  std::string inGac32 = "C:\\Windows\\assembly\\GAC_32\\Acme.Core\\1.2.0.0__0123456789abcdef\\Acme.Core.dll";
  dotNet.files = {inGac32};
  RunScript({{"Register Assembly", {name}}});
  EXPECT_EQ(dotNet.runs[0].arguments, "/tlb \"" + inGac32 + "\" /silent");
  EXPECT_EQ(dotNet.runs[0].folder, ExtractFileDir(inGac32));

  dotNet.files.clear();
  dotNet.runs.clear();
  RunScript({{"Register Assembly", {name}}});
  EXPECT_EQ(dotNet.runs[0].arguments, "/tlb \"" + name + "\" /silent") << "not in the cache: passed as it is";
  EXPECT_EQ(dotNet.runs[0].folder, "");
}

// None succeeds, so each command runs versions 4, 2 and 1.1, six runs in all. The version 1.1 tool
// takes its own argument style, an empty verb or "/delete". Once version 4 succeeds, one run is
// enough.
TEST_F(DotNetCommandsTest, GenerateNativeImagesFallsBackToVersion11) {
  RunScript({{"Generate Native Images", {"C:\\A\\x.dll"}}, {"Generate Native Images", {"C:\\A\\x.dll|FALSE"}}});
  ASSERT_EQ(dotNet.runs.size(), 6u);
  std::vector<std::string> arguments;
  for (const ToolRun& run : dotNet.runs) arguments.push_back(run.arguments);
  EXPECT_EQ(arguments, (std::vector<std::string>{"install \"C:\\A\\x.dll\"", "install \"C:\\A\\x.dll\"",
                                                 " \"C:\\A\\x.dll\"", "uninstall \"C:\\A\\x.dll\"",
                                                 "uninstall \"C:\\A\\x.dll\"", "/delete \"C:\\A\\x.dll\""}));
  EXPECT_EQ(dotNet.runs[2].program, kFw + "v1.1.4322\\ngen.exe");

  dotNet.runs.clear();
  dotNet.exitCodes[kFw + "v4.0.30319\\ngen.exe"] = 0;
  RunScript({{"Generate Native Images", {"C:\\A\\x.dll"}}});
  EXPECT_EQ(dotNet.runs.size(), 1u);
}

// Exit code 3 from version 4 moves on and version 2's zero stops, so each command runs twice.
// "$NO$" expands to FALSE, which selects "/u".
TEST_F(DotNetCommandsTest, RunInstallerClass) {
  dotNet.exitCodes[kFw + "v4.0.30319\\installutil.exe"] = 3;
  dotNet.exitCodes[kFw + "v2.0.50727\\installutil.exe"] = 0;
  RunScript({
      {"Set Variable", {"NO", "FALSE"}},
      {"Run .NET Installer Class", {"C:\\A\\Svc.exe", "TRUE"}},
      {"Run .NET Installer Class", {"C:\\A\\Svc.exe", "$NO$"}},
  });
  ASSERT_EQ(dotNet.runs.size(), 4u) << "a non-zero exit code moves to the next version";
  EXPECT_EQ(dotNet.runs[1].arguments, " \"C:\\A\\Svc.exe\"");
  EXPECT_EQ(dotNet.runs[3].arguments, "/u \"C:\\A\\Svc.exe\"");
  EXPECT_EQ(dotNet.runs[3].folder, "C:\\A\\");
}

// Every command refuses the expanded text, no tool runs, and the refusal is left in LASTERROR.
TEST_F(DotNetCommandsTest, QuotedAssemblyTextIsRefusedAndReported) {
  RunScript({
      {"Set Variable", {"ASM", "C:\\A\\x.dll\" /other \"C:\\B\\y.dll"}},
      {"Register Assembly", {"$ASM$"}},
      {"Generate Native Images", {"$ASM$"}},
      {"Run .NET Installer Class", {"$ASM$", "TRUE"}},
  });
  EXPECT_TRUE(dotNet.runs.empty());
  EXPECT_NE(vars.Get("LASTERROR").find("double quote"), std::string::npos) << vars.Get("LASTERROR");
}

// Both removal tools are written under the support folder and the package is read from msiPath.
// Every assembly is run with the version 4 tool first, and only after those runs fail does each
// run again with the version 2 tool.
TEST_F(DotNetCommandsTest, RemoveAssembliesCascade) {
  session.supportFolder = "C:\\Temp\\zyr1\\";
  session.msiPath = "C:\\Temp\\zyr1\\setup.msi";
  dotNet.assemblies = {{"Acme.Core", "1.2.0.0"}, {"Acme.UI", "1.2.0.0"}};
  std::string tool4 = "C:\\Temp\\zyr1\\tools1\\zgacy.exe", tool2 = "C:\\Temp\\zyr1\\tools2\\zgac.exe";
  dotNet.exitCodes[tool4] = 2;  // the 4.0 runtime is missing
  dotNet.exitCodes[tool2] = 0;
  RunScript({{"Remove Assemblies", {}}});
  EXPECT_EQ(dotNet.packagesRead, (std::vector<std::string>{"C:\\Temp\\zyr1\\setup.msi"}));
  EXPECT_EQ(dotNet.toolsWritten, (std::vector<std::string>{tool4, tool2}));
  EXPECT_EQ(Programs(), (std::vector<std::string>{tool4, tool4, tool2, tool2}));
  EXPECT_EQ(dotNet.runs[0].arguments, "/u \"Acme.Core,Version=1.2.0.0\"");
  EXPECT_EQ(dotNet.runs[3].arguments, "/u \"Acme.UI,Version=1.2.0.0\"");
  EXPECT_EQ(dotNet.runs[3].folder, "C:\\Temp\\zyr1\\tools2\\");
}

// With no support folder the tool paths are relative. When every written tool fails, each assembly
// is tried a third time with the version 1.1 gacutil from the framework folder, run in that
// folder.
TEST_F(DotNetCommandsTest, RemoveAssembliesEndsWithTheFrameworkToolAndTheLastResult) {
  dotNet.assemblies = {{"A", "1.0"}, {"B", "2.0"}};
  std::string tool4 = "tools1\\zgacy.exe";
  dotNet.exitCodes[tool4] = 0;  // the last run decides: A fails, B succeeds
  RunScript({{"Remove Assemblies", {}}});
  EXPECT_EQ(dotNet.runs.size(), 2u);

  dotNet.runs.clear();
  dotNet.toolsWritten.clear();
  dotNet.exitCodes.clear();
  RunScript({{"Remove Assemblies", {}}});
  ASSERT_EQ(dotNet.runs.size(), 6u);
  EXPECT_EQ(dotNet.runs[4].program, kFw + "v1.1.4322\\gacutil.exe");
  EXPECT_EQ(dotNet.runs[4].folder, kFw + "v1.1.4322\\");
}

// With no assemblies listed, no removal tool is written and nothing runs.
TEST_F(DotNetCommandsTest, RemoveAssembliesWithNothingListedRunsNothing) {
  RunScript({{"Remove Assemblies", {}}});
  EXPECT_TRUE(dotNet.runs.empty());
  EXPECT_TRUE(dotNet.toolsWritten.empty());
}

}  // namespace
}  // namespace qm
