// File groups: the [files NAME] sections of a source, their layout below data\,
// the file catalog the commands get, and the mistakes the builder reports.
#include "builder/file_groups.h"

#include <gtest/gtest.h>

#include "builder/build.h"
#include "builder/compiled_script.h"
#include "builder/source_parser.h"
#include "script/script_loader.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace qm::builder {
namespace {

using test::kProjectHeader;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

class FileGroupsTest : public ::testing::Test {
 protected:
  // The fixture builds a project folder whose file contents have known lengths: app.exe 3 bytes,
  // guide.txt 5, logo.png 3, readme.txt 6 and drv.dll 6. The size and payload checks below add
  // these up.
  FileGroupsTest() {
    WriteFile(tmp_ / "proj" / "payload" / "app.exe", "exe");
    WriteFile(tmp_ / "proj" / "payload" / "docs" / "guide.txt", "guide");
    WriteFile(tmp_ / "proj" / "payload" / "docs" / "img" / "logo.png", "png");
    WriteFile(tmp_ / "proj" / "payload" / "readme.txt", "readme");
    WriteFile(tmp_ / "proj" / "drv" / "drv.dll", "driver");
  }
  // The sections between the project header and the script.
  SetupSource Parse(const std::string& groups, const std::string& script) {
    // Cutting the shared header just before its [script] line lets each test put its own [files]
    // sections between the project settings and a script of its own.
    std::string header = kProjectHeader.substr(0, kProjectHeader.rfind("[script]"));
    // The source sits inside proj, next to payload and drv, where the group lines point. The path
    // is kept for the build options, and a later Parse overwrites the same file.
    source_ = (tmp_ / "proj" / "setup.qms").string();
    WriteFile(source_, header + groups + "[script]\n" + script);
    return LoadSetupSource(source_);
  }
  std::string source_;
  TempFolder tmp_;
};

// The program group has three lines: a plain file, a folder with a companion, and a file written
// with a backslash whose companion already ends in one. The driver group renames its only file.
const std::string kGroups =
    "[files program]\n"
    "payload/app.exe\n"
    "payload/docs = Docs\n"
    "payload\\readme.txt = Docs\\\n"
    "[files driver]\n"
    "drv/drv.dll = drvsetup.dll\n";

TEST_F(FileGroupsTest, GroupsAreLaidOutWithTheirCompanions) {
  auto layout = LayOutFileGroups(Parse(kGroups, "Comment\n"));
  ASSERT_EQ(layout.size(), 2u);
  EXPECT_EQ(layout[0].first, "program");
  std::vector<std::string> files;
  for (const LaidOutFile& f : layout[0].second) files.push_back(f.dataPath + " = " + f.companion);
  // Each line of a group gets the next numbered subfolder, 1 to 3 here. The docs folder brings its
  // whole tree under 2 and adds img to the companion. A line without a companion gets an empty
  // one, and Docs gains a trailing backslash.
  EXPECT_EQ(files, (std::vector<std::string>{"program\\1\\app.exe = ", "program\\2\\guide.txt = Docs\\",
                                             "program\\2\\img\\logo.png = Docs\\img\\",
                                             "program\\3\\readme.txt = Docs\\"}));
  // Entry 1 is guide.txt, whose content "guide" is 5 bytes.
  EXPECT_EQ(layout[0].second[1].size, 5);
}

TEST_F(FileGroupsTest, CommandsGetTheirGroupsUnderTheirHeaders) {
  SetupSource source = Parse(kGroups,
                             "Write Registry: 0 | 1 | K | N | V | TRUE | FALSE\n"
                             "Install Files: program | | $TARGETDIR$\n"
                             "Install ODBC Driver: Vendor | driver | | $TARGETDIR$\n"
                             "Install Files: program | | $TARGETDIR$Copy\n");
  ScriptSections s = CompileScript(source);
  // Each command that names a group adds a header, the NEWHEADER marker, then pairs of data path
  // and companion. Write Registry names no group and adds nothing.
  std::vector<std::string> expected = {s.commandHeaders[2], "NEWHEADER",   "program\\1\\app.exe", "",
                                       "program\\2\\guide.txt", "Docs\\",  "program\\2\\img\\logo.png",
                                       "Docs\\img\\", "program\\3\\readme.txt", "Docs\\",
                                       s.commandHeaders[4], "NEWHEADER", "driver\\1\\drv.dll", "drvsetup.dll"};
  std::vector<std::string> copy = {s.commandHeaders[6], "NEWHEADER"};
  expected.insert(expected.end(), copy.begin(), copy.end());
  // The second Install Files of program repeats the eight entries at indexes 2 to 9, the program
  // pairs, after its own header.
  expected.insert(expected.end(), expected.begin() + 2, expected.begin() + 10);
  EXPECT_EQ(s.nativeFiles, expected);
  // 3 + 5 + 3 + 6 are the four program files, counted twice because two commands install the
  // group. The final 6 is drv.dll, and 512 is the weight the message names.
  EXPECT_EQ(s.payloadTotal, 512 + 2 * (3 + 5 + 3 + 6) + 6) << "files and the weight of the other commands";

  // The engine reads the catalog back.
  CompiledScript loaded = ParseScript(RenderScript(s));
  // Rendering the script and parsing it back must leave the catalog unchanged.
  EXPECT_EQ(loaded.nativeFiles, s.nativeFiles);
  EXPECT_EQ(loaded.CommandHeader(1, true, false), s.commandHeaders[2]);
}

TEST_F(FileGroupsTest, MistakesAreReportedWithTheirLines) {
  const struct {
    const char* groups;
    const char* script;
    const char* message;
  } cases[] = {
      {"[files program]\npayload/missing.exe\n", "", "does not exist"},
      {"[files program]\npayload/app.exe\npayload/app.exe\n", "", "is already listed on line"},
      {"[files a/b]\npayload/app.exe\n", "", "cannot name a file group"},
      {"[files]\npayload/app.exe\n", "", "names its group"},
      {"[files program]\npayload/app.exe = NEWHEADER\n", "", "cannot be a companion value"},
      {"[files program]\npayload/app.exe\n", "Install Files: other | | C:\\\n", "file group \"other\" is not defined"},
      {"[files program]\npayload/app.exe\n", "Install Service:\n", "names no file group in its parameter 1"},
  };
  // Each case must throw a SourceError whose text holds the expected phrase and a location that
  // begins with the source's file name.
  for (const auto& c : cases) {
    try {
      CompileScript(Parse(c.groups, c.script));
      // Reached only when compiling did not throw.
      ADD_FAILURE() << "no error for: " << c.groups << c.script;
    } catch (const SourceError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("setup.qms:"), std::string::npos) << e.what();
    }
  }
}

TEST_F(FileGroupsTest, AFileNameOutsideTheCodePageIsAnError) {
  // The name is a UTF-8 character outside the code page the builder writes. The error must name it
  // by the code point the test expects.
  WriteFile(tmp_ / "proj" / "payload" / "\xE4\xB8\xAD.txt", "x");
  try {
    CompileScript(Parse("[files program]\npayload/\xE4\xB8\xAD.txt\n", "Install Files: program | | C:\\\n"));
    ADD_FAILURE();
  } catch (const SourceError& e) {
    EXPECT_NE(std::string(e.what()).find("U+4E2D"), std::string::npos) << e.what();
  }
}

TEST_F(FileGroupsTest, TheBuildShipsTheFilesInDataWithTheSourcesMarker) {
  SetupSource source = Parse(kGroups, "Install Files: program | | $TARGETDIR$\n");
  WriteFile(tmp_ / "stub.exe", test::FakeStub());
  WriteFile(tmp_ / "zyr.lib", "zyr");
  BuildOptions o;
  // source_ is the file Parse just wrote. The later Parse rewrites the same path, so o needs no
  // change for the second build.
  o.source = source_;
  o.outputFolder = (tmp_ / "out").string();
  o.stub = (tmp_ / "stub.exe").string();
  o.zyr = (tmp_ / "zyr.lib").string();
  std::vector<Diagnostic> warnings = Build(o);
  EXPECT_TRUE(warnings.empty());
  // Files land under data as group, line number and path within the line's folder, matching the
  // catalog entries.
  EXPECT_EQ(ReadFile(tmp_ / "out" / "data" / "program" / "2" / "img" / "logo.png"), "png");
  EXPECT_EQ(ReadFile(tmp_ / "out" / "data" / "driver" / "1" / "drv.dll"), "driver");
  // The entry named after the product code is the sources marker the test name speaks of.
  EXPECT_TRUE(fs::exists(tmp_ / "out" / "data" / test::kProductCode));

  // Without any group, a catalog command is worth a warning.
  Parse("", "Install Files: OFFLINE\\ | | C:\\\n");
  warnings = Build(o);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].message.find("copies no files"), std::string::npos);
}

}  // namespace
}  // namespace qm::builder
