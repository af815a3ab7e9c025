// Web media blocks of a layout-2 source: the archives the build writes, what the
// compiled script records for the setup (media folders, passwords, URL lists,
// digests) and the mistakes the builder reports.
#include "builder/web_media.h"

#include <gtest/gtest.h>

#include "builder/build.h"
#include "builder/source_parser.h"
#include "media/scrambled_password.h"
#include "script/script_loader.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace qm::builder {
namespace {

using test::HaveProgram;
using test::kProjectHeader;
using test::ReadFile;
using test::RunCommand;
using test::TempFolder;
using test::WriteFile;

// Group "program" is carried by block WEB1, while "docs" belongs to no block and ships offline.
// The two url lines keep their order in the compiled script.
const std::string kSections =
    "[files program]\n"
    "payload/app.exe\n"
    "[files docs]\n"
    "payload/readme.txt = Docs\n"
    "[web media WEB1]\n"
    "files = program\n"
    "url = https://downloads.example.com/WEB1.7zip\n"
    "url = https://mirror.example.com/WEB1.7zip\n"
    "password = s3cret pass\n";

// The block is declared before the installs, which avoids the warning tested further down.
const std::string kScript =
    "Web Media Block: WEB1\n"
    "Install Files: program | | $TARGETDIR$\n"
    "Install Files: docs | | $TARGETDIR$\n";

class WebMediaTest : public ::testing::Test {
 protected:
  WebMediaTest() {
    WriteFile(tmp_ / "proj" / "payload" / "app.exe", "the program");
    WriteFile(tmp_ / "proj" / "payload" / "readme.txt", "read me");
  }
  // A source with the project header (plus extra project lines), the sections
  // and the script.
  std::string Write(const std::string& project, const std::string& sections, const std::string& script) {
    // The header is cut before its last "[script]" line, so the project lines and sections sit
    // ahead of the script section that Write adds back.
    std::string header = kProjectHeader.substr(0, kProjectHeader.rfind("[script]"));
    std::string source = (tmp_ / "proj" / "setup.qms").string();
    WriteFile(source, header + project + sections + "[script]\n" + script);
    return source;
  }
  // Builds and returns the problems' messages (empty when it built).
  std::string BuildMessages(const std::string& source) {
    try {
      // A successful build returns its warnings, kept for the test to inspect; failing builds
      // throw SourceError with all their diagnostics.
      warnings_ = Build(test::FakeEngineOptions(tmp_.path(), source));
      return {};
    } catch (const SourceError& e) {
      std::string all;
      for (const Diagnostic& d : e.diagnostics()) all += d.message + "\n";
      return all;
    }
  }
  CompiledScript BuiltScript() {
    std::string program = ReadFile(tmp_ / "out" / "setup.exe");
    // The built setup.exe is the stub followed by the compiled script, so the stub's length is
    // skipped before parsing.
    return ParseScript(program.substr(test::FakeStub().size()));
  }
  TempFolder tmp_;
  std::vector<Diagnostic> warnings_;
};

TEST_F(WebMediaTest, ABlocksGroupsGoIntoItsArchiveAndTheOthersShipOffline) {
  ASSERT_EQ(BuildMessages(Write("layout = 2\n", kSections, kScript)), "");
  EXPECT_TRUE(warnings_.empty()) << warnings_[0].message;
  fs::path archive = tmp_ / "out" / "web" / "WEB1.7zip";
  ASSERT_TRUE(fs::exists(archive));
  // The offline group is copied under OFFLINE\docs\1, the path its catalog entry names further
  // down.
  EXPECT_EQ(ReadFile(tmp_ / "out" / "data" / "OFFLINE" / "docs" / "1" / "readme.txt"), "read me");
  EXPECT_FALSE(fs::exists(tmp_ / "out" / "data" / "WEB1")) << "the block's files are only in its archive";

  CompiledScript script = BuiltScript();
  // These are the setup's source folders: one with an empty name, the block's folder and the
  // offline folder.
  EXPECT_EQ(script.sourceFolders, (std::vector<std::string>{"", "WEB1\\", "OFFLINE\\"}));
  // The password is stored scrambled; descrambling returns the text from the section.
  EXPECT_EQ(media::Descramble(script.WebMediaPassword("WEB1")), "s3cret pass");
  // Command 0 is the Web Media Block command. Its parameter 2 holds the section's URLs in order,
  // joined with $NEWLINE$.
  EXPECT_EQ(Parameter(script.Parameters(), script.CommandGuid(0), 2),
            "https://downloads.example.com/WEB1.7zip$NEWLINE$https://mirror.example.com/WEB1.7zip");
  std::string sha;
  ASSERT_EQ(RunCommand("sha256sum '" + archive.string() + "'", sha), 0);
  EXPECT_EQ(script.WebMediaDigest("WEB1"), sha.substr(0, 64));
  // The catalog names the files where the setup finds them once provisioned.
  EXPECT_NE(std::find(script.nativeFiles.begin(), script.nativeFiles.end(), "WEB1\\program\\1\\app.exe"),
            script.nativeFiles.end());
  EXPECT_NE(std::find(script.nativeFiles.begin(), script.nativeFiles.end(), "OFFLINE\\docs\\1\\readme.txt"),
            script.nativeFiles.end());

  // The remaining checks need 7zz; without it the test ends here and still passes.
  if (!HaveProgram("7zz")) return;
  std::string output;
  fs::path out = tmp_ / "extracted";
  ASSERT_EQ(RunCommand("7zz x -y -p's3cret pass' -o'" + out.string() + "' '" + archive.string() + "'", output), 0)
      << output;
  // Inside the archive the file sits under WEB1\program\1, the same path the catalog gives it.
  EXPECT_EQ(ReadFile(out / "WEB1" / "program" / "1" / "app.exe"), "the program");
}

TEST_F(WebMediaTest, MistakesAreReportedAtTheirLines) {
  struct Case {
    std::string project, sections, script, message;
  } cases[] = {
      {"", kSections, kScript, "need package layout 2"},
      {"layout = 2\n", kSections + "[web media OTHER]\nfiles = program\nurl = http://x/OTHER.7zip\n", kScript,
       "is carried by web media block \"WEB1\" already"},
      {"layout = 2\n", "[web media WEB2]\nfiles = missing\nurl = http://x/a\n", "Comment\n", "is not defined"},
      {"layout = 2\n", "[files program]\npayload/app.exe\n[web media a b]\nfiles = program\n", "Comment\n",
       "cannot name a web media block"},
      {"layout = 2\n", "[files program]\npayload/app.exe\n[web media offline]\nfiles = program\n", "Comment\n",
       "cannot name a web media block"},
      {"layout = 2\n", kSections + "[web media LONG]\nfiles = docs\nurl = http://x\npassword = " +
                           std::string(30, 'x') + "0\n",
       kScript, "cannot be stored in the compiled script"},
      {"layout = 2\n", kSections, "Web Media Block: NONE\n", "gives no URLs"},
      {"layout = 2\n", kSections + "[web media EMPTY]\nurl = http://x\n", kScript, "carries no file groups"},
      {"layout = 2\n", kSections + "[web media WEB1]\ncolour = red\n", kScript, "unknown key \"colour\""},
      {"layout = 2\n", kSections + "[web media WEB1]\nblock size = lots\n", kScript, "\"block size\" is a size"},
      {"layout = 2\n", kSections + "[web media WEB1]\nblock size = 0m\n", kScript, "\"block size\" is a size"},
  };
  // Every case must fail to build, and the collected messages must contain the expected text. A
  // 31-character password is enough to hit the storage case.
  for (const Case& c : cases) {
    std::string messages = BuildMessages(Write(c.project, c.sections, c.script));
    EXPECT_NE(messages.find(c.message), std::string::npos) << "expected [" << c.message << "], got: " << messages;
  }
}

TEST_F(WebMediaTest, AnInstallBeforeItsBlockIsDeclaredIsWorthAWarning) {
  ASSERT_EQ(BuildMessages(Write("layout = 2\n", kSections,
                                "Install Files: program | | $TARGETDIR$\n"
                                "Web Media Block: WEB1\n")),
            "");
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].message.find("no \"Web Media Block: WEB1\" comes before it"), std::string::npos);
  // The Install line is the first script line. If kProjectHeader ends with its [script] line, the
  // lines before it are the header less that line, one project line, nine section lines and the
  // new [script] line: kProjectHeaderLines + 10, counted from zero.
  EXPECT_EQ(warnings_[0].pos.line, test::kProjectHeaderLines + 10);
}

TEST_F(WebMediaTest, UrlsWrittenInTheScriptStay) {
  ASSERT_EQ(BuildMessages(Write("layout = 2\n", kSections,
                                "Web Media Block: WEB1 | http://own/WEB1.7zip\n"
                                "Install Files: program | | $TARGETDIR$\n")),
            "");
  CompiledScript script = BuiltScript();
  // A URL given in the script takes the place of the section's two URLs.
  EXPECT_EQ(Parameter(script.Parameters(), script.CommandGuid(0), 2), "http://own/WEB1.7zip");
}

}  // namespace
}  // namespace qm::builder
