// The installed tool chain and new projects: what a vendor starts with.
#include "builder/toolchain.h"

#include <gtest/gtest.h>

#include "builder/build.h"
#include "builder/identifiers.h"
#include "builder/scaffold.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace qm::builder {
namespace {

using test::FakeStub;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// An installed layout under tmp/prefix, with the quillbuild under test in it.
class InstalledToolchain {
 public:
  // Lays out prefix/bin/quillbuild and prefix/share/quillmere with the engine's stub and library
  // (unless withEngine is false) and a copy of the standard pages. FindToolchain can then locate
  // all of them from the program's path alone.
  explicit InstalledToolchain(bool withEngine = true) {
    fs::create_directories(tmp_ / "prefix" / "bin");
    fs::copy_file(QM_QUILLBUILD, program());
    if (withEngine) {
      WriteFile(data() / "engine" / "setup.exe", FakeStub());
      WriteFile(data() / "engine" / "zyr.lib", "zyr");
    }
    fs::create_directories(data() / "dialogs");
    fs::copy(fs::path(QM_SOURCE_DIR) / "dialogs" / "standard", data() / "dialogs" / "standard");
  }
  fs::path program() const { return tmp_ / "prefix" / "bin" / "quillbuild"; }
  fs::path data() const { return tmp_ / "prefix" / "share" / "quillmere"; }
  fs::path operator/(const std::string& name) const { return tmp_ / name; }
  // Runs the installed quillbuild with arguments in the temporary folder.
  int Run(const std::string& arguments, std::string& output) const {
    // The command first changes into the temporary folder, so relative arguments such as
    // "demo/setup.qms" and "-o out" resolve there.
    return test::RunCommand("cd " + tmp_.path().string() + " && " + program().string() + " " + arguments, output);
  }

 private:
  TempFolder tmp_;
};

TEST(Toolchain, FoundRelativeToTheInstalledProgram) {
  InstalledToolchain t;
  Toolchain found = FindToolchain(t.program());
  EXPECT_TRUE(found.installed);
  EXPECT_EQ(found.stub, t.data() / "engine" / "setup.exe");
  EXPECT_EQ(found.zyr, t.data() / "engine" / "zyr.lib");
  EXPECT_EQ(found.dialogs, t.data() / "dialogs" / "standard");

  // With zyr.lib removed, that field comes back empty rather than naming the absent file.
  fs::remove(t.data() / "engine" / "zyr.lib");
  EXPECT_TRUE(FindToolchain(t.program()).zyr.empty());
}

TEST(Toolchain, VersionNamesTheStubInUse) {
  InstalledToolchain t;
  std::string output;
  ASSERT_EQ(t.Run("--version", output), 0) << output;
  // 11 is the length of "quillbuild ", so this compares the start of the output with the name
  // followed by the version.
  EXPECT_EQ(output.substr(0, 11 + std::string(QM_VERSION).size()), std::string("quillbuild ") + QM_VERSION);
  EXPECT_NE(output.find("stub:            " + (t.data() / "engine" / "setup.exe").string() +
                        " (32-bit engine, 1024 bytes"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("SHA-1 "), std::string::npos);
  EXPECT_NE(output.find("standard pages:  " + (t.data() / "dialogs" / "standard").string() + " (10 pages)"),
            std::string::npos)
      << output;

  // --stub names another one; a stub that cannot serve says why.
  WriteFile(t / "other.exe", FakeStub() + "tail");
  ASSERT_EQ(t.Run("--version --stub " + (t / "other.exe").string(), output), 0);
  EXPECT_NE(output.find("bytes after its last section"), std::string::npos) << output;
}

// The vendor's first steps: a new project, built with nothing but its source and
// an output folder.
TEST(Toolchain, NewProjectBuildsFromTheInstalledToolchain) {
  InstalledToolchain t;
  std::string output;
  // The build passes no --stub or --zyr, so both must come from the installed layout, and it must
  // print no warning.
  ASSERT_EQ(t.Run("new demo && " + t.program().string() + " demo/setup.qms -o out", output), 0) << output;
  EXPECT_EQ(output.find("warning"), std::string::npos) << output;
  EXPECT_NE(output.find("built out: setup.exe, setup.res ("), std::string::npos) << output;
  const std::string setup = ReadFile(t / "out" / "setup.exe");
  // The output setup.exe must begin with the installed stub's bytes; what follows the stub is not
  // checked here.
  EXPECT_EQ(setup.substr(0, FakeStub().size()), FakeStub());
  EXPECT_EQ(ReadFile(t / "out" / "zyr.lib"), "zyr");
  EXPECT_TRUE(fs::exists(t / "out" / "data" / "product" / "1" / "sample.txt"));
  const std::map<std::string, std::string> archive = test::ReadArchive(t / "out" / "setup.res");
  for (const char* entry : {"license.txt", "readme.txt", "welcome.dfm", "license.dfm", "finish.dfm.zyrf"})
    EXPECT_EQ(archive.count(entry), 1u) << entry;

  // A second project in the same place is refused, and the first one stays.
  const std::string source = ReadFile(t / "demo" / "setup.qms");
  // Creating "demo" again fails with status 1 and leaves the first project's source unchanged.
  EXPECT_EQ(t.Run("new demo", output), 1);
  EXPECT_NE(output.find("already exists"), std::string::npos) << output;
  EXPECT_EQ(ReadFile(t / "demo" / "setup.qms"), source);
}

TEST(Toolchain, AnInstallWithoutTheEngineSaysSo) {
  InstalledToolchain t(false);
  WriteFile(t / "setup.qms", test::kProjectHeader);
  std::string output;
  // A missing stub exits with status 2, and its message is followed directly by the usage text.
  EXPECT_EQ(t.Run("setup.qms -o out", output), 2);
  const std::string expected = "quillbuild: no stub given (--stub) and the tool chain has none installed\nusage";
  EXPECT_EQ(output.substr(0, expected.size()), expected);
}

TEST(Scaffold, FreshCodesAndAProjectWithoutWarnings) {
  const std::string a = NewGuid(), b = NewGuid();
  EXPECT_NE(a, b);
  ASSERT_TRUE(NormalizeGuid(a));
  EXPECT_EQ(*NormalizeGuid(a), a);
  // In "{xxxxxxxx-xxxx-Vxxx-...}" index 0 is the brace, 1-8 the first group, 9 a dash, 10-13 the
  // second group, 14 a dash, so index 15 is the version digit.
  EXPECT_EQ(a[15], '4');  // random, version 4

  TempFolder tmp;
  std::vector<std::string> files = WriteNewProject(tmp / "My Product");
  EXPECT_EQ(files, (std::vector<std::string>{"setup.qms", "support/license.txt", "support/readme.txt",
                                             "files/sample.txt"}));
  const std::string source = ReadFile(tmp / "My Product" / "setup.qms");
  EXPECT_NE(source.find("title          = My Product\n"), std::string::npos);
  WriteNewProject(tmp / "Second");
  // The text from "product code" onward must differ between two new projects, because each gets
  // fresh codes.
  EXPECT_NE(source.substr(source.find("product code")), ReadFile(tmp / "Second" / "setup.qms").substr(source.find("product code")));

  BuildOptions o = test::FakeEngineOptions(tmp.path(), tmp / "My Product" / "setup.qms");
  // With warnings as errors, any warning from the fresh project would make Build throw.
  o.warningsAsErrors = true;
  EXPECT_NO_THROW(Build(o));

  EXPECT_THROW(WriteNewProject(tmp / "My Product"), BuildError);  // not empty
  EXPECT_THROW(WriteNewProject(tmp / "a$b"), BuildError);          // "$" would read as a variable
  // A refused name leaves no folder behind.
  EXPECT_FALSE(fs::exists(tmp / "a$b"));
}

}  // namespace
}  // namespace qm::builder
