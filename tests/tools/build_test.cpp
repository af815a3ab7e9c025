/*
 * Tests the builder end to end. Build compiles a project source and checks the stub. It then
 * writes the setup program (the stub followed directly by the compiled script), an archive of the
 * support folder, the splash image, the archive library and a copy of the data folder into the
 * output folder. Project creates a fresh temporary project for each test, and Snapshot compares
 * whole output trees. Other tests cover failed builds leaving earlier output intact, progress and
 * summary text, stub image checks, and the command-line program's exit status and messages.
 */
#include "builder/build.h"

#include <gtest/gtest.h>

#include <functional>

#include "builder/diagnostics.h"
#include "builder/stub_image.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace qm::builder {
namespace {

using test::FakeStub;
using test::kProjectHeader;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// A project folder with a source, support files, splash image and data folder, and
// a stub and archive library to build with.
class Project {
 public:
  // All paths in the source are relative to proj. Each test starts from this working project and
  // breaks one part of it.
  Project() {
    WriteFile(tmp_ / "proj" / "setup.qms",
              "[project]\n"
              "product code = {6F1C2A4E-3B5D-4E8F-9A10-2B3C4D5E6F70}\n"
              "revision code = {0A9B8C7D-6E5F-4A3B-8C1D-0E2F3A4B5C6D}\n"
              "title = Build Test\n"
              "support folder = support\n"
              "splash image = art\\splash.bmp\n"
              "data folder = payload\n"
              "[script]\n"
              "Comment: hello\n"
              "Set Variable: A | $\n");
    WriteFile(tmp_ / "proj" / "support" / "readme.txt", "support file");
    WriteFile(tmp_ / "proj" / "art" / "splash.bmp", "BMfake");
    WriteFile(tmp_ / "proj" / "payload" / "OFFLINE" / "app.exe", "payload");
    WriteFile(tmp_ / "stub.exe", FakeStub());
    WriteFile(tmp_ / "zyr.lib", "zyr library bytes");
  }

  // Defaults to the output folder "out". Passing another name lets two builds sit side by side in
  // the same temporary folder.
  BuildOptions Options(const std::string& out = "out") const {
    BuildOptions o;
    o.source = (tmp_ / "proj" / "setup.qms").string();
    o.outputFolder = (tmp_ / out).string();
    o.stub = (tmp_ / "stub.exe").string();
    o.zyr = (tmp_ / "zyr.lib").string();
    return o;
  }

  fs::path operator/(const std::string& name) const { return tmp_ / name; }

 private:
  TempFolder tmp_;
};

// Relative path -> content of every file below folder.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  // Maps each relative path, with forward slashes, to its content, or to "<dir>" for a folder. A
  // missing folder gives an empty map, so an absent output compares as empty.
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    files[fs::relative(entry.path(), folder).generic_string()] =
        entry.is_directory() ? "<dir>" : ReadFile(entry.path());
  return files;
}

TEST(Build, WritesTheSetupFiles) {
  Project p;
  Build(p.Options());
  std::map<std::string, std::string> out = Snapshot(p / "out");
  std::vector<std::string> names;
  for (const auto& [name, _] : out) names.push_back(name);
  // std::map keeps the names sorted, so this is the complete output tree in order.
  EXPECT_EQ(names, (std::vector<std::string>{"data", "data/OFFLINE", "data/OFFLINE/app.exe", "setup.bmp",
                                             "setup.exe", "setup.res", "zyr.lib"}));
  // The script follows the stub's last byte, nothing in between.
  const std::string script = CompileSourceFile(p.Options().source);
  EXPECT_EQ(out["setup.exe"], FakeStub() + script);
  EXPECT_EQ(script.substr(0, 9), "Comment\r\n");
  // StubImageSize recovers the stub's own length from the combined file, which marks where the
  // script begins.
  EXPECT_EQ(StubImageSize(out["setup.exe"]), FakeStub().size());
  EXPECT_EQ(out["zyr.lib"], "zyr library bytes");
  EXPECT_EQ(out["setup.bmp"], "BMfake");
  EXPECT_EQ(out["data/OFFLINE/app.exe"], "payload");
  // The archive starts with the "7z" signature.
  EXPECT_EQ(out["setup.res"].substr(0, 2), "7z");
}

TEST(Build, SameSourceGivesIdenticalOutput) {
  Project p;
  Build(p.Options("one"));
  Build(p.Options("two"));
  EXPECT_EQ(Snapshot(p / "one"), Snapshot(p / "two"));
  // Building again over an existing output replaces it with the same bytes.
  std::map<std::string, std::string> before = Snapshot(p / "one");
  // Giving a support file a new timestamp must not change any output byte.
  fs::last_write_time(p / "proj" / "support" / "readme.txt", fs::file_time_type::clock::now());
  Build(p.Options("one"));
  EXPECT_EQ(Snapshot(p / "one"), before);
}

TEST(Build, BaseNameNamesProgramAndArchive) {
  Project p;
  BuildOptions o = p.Options();
  o.base = "MyProduct Setup";
  Build(o);
  EXPECT_TRUE(fs::exists(p / "out" / "MyProduct Setup.exe"));
  EXPECT_TRUE(fs::exists(p / "out" / "MyProduct Setup.res"));
  EXPECT_TRUE(fs::exists(p / "out" / "setup.bmp"));  // the engine looks for this name whatever the base
  // With a base name set, no setup.exe is written.
  EXPECT_FALSE(fs::exists(p / "out" / "setup.exe"));
}

// The product's package and patch go beside the setup under its base name,
// where start-up copies them from; a package that is not there fails the build.
TEST(Build, PackageAndPatchShipUnderTheBaseName) {
  Project p;
  const std::string source =
      "[project]\n"
      "product code = {6F1C2A4E-3B5D-4E8F-9A10-2B3C4D5E6F70}\n"
      "revision code = {0A9B8C7D-6E5F-4A3B-8C1D-0E2F3A4B5C6D}\n"
      "title = Build Test\n"
      "support folder = support\n"
      "package = msi\\product.msi\n"
      "patch = msi/fix.msp\n"
      "[script]\n"
      "Comment: hello\n";
  WriteFile(p / "proj" / "setup.qms", source);
  WriteFile(p / "proj" / "msi" / "product.msi", "package bytes");
  WriteFile(p / "proj" / "msi" / "fix.msp", "patch bytes");
  BuildOptions o = p.Options();
  o.base = "Product Setup";
  Build(o);
  EXPECT_EQ(ReadFile(p / "out" / "Product Setup.msi"), "package bytes");
  EXPECT_EQ(ReadFile(p / "out" / "Product Setup.msp"), "patch bytes");

  fs::remove(p / "proj" / "msi" / "fix.msp");
  // The build fails with std::runtime_error before the output folder "second" exists.
  EXPECT_THROW(Build(p.Options("second")), std::runtime_error) << "a missing patch";
  EXPECT_FALSE(fs::exists(p / "second"));
}

TEST(Build, ScriptOnlyWritesJustTheScript) {
  Project p;
  BuildOptions o;
  o.source = p.Options().source;
  o.scriptOnly = (p / "script.txt").string();
  // Only scriptOnly is set here, so the compiled script is written to that path and no output
  // folder is made.
  Build(o);
  EXPECT_EQ(ReadFile(p / "script.txt"), CompileSourceFile(o.source));
  EXPECT_FALSE(fs::exists(p / "out"));
}

// A build that fails leaves an earlier output exactly as it was, and no temporaries.
TEST(Build, FailureLeavesTheOutputUntouched) {
  const std::pair<const char*, std::function<void(Project&, BuildOptions&)>> failures[] = {
      {"mistake in the source",
       [](Project& p, BuildOptions&) {
         WriteFile(p / "proj" / "setup.qms", kProjectHeader + "Set Varible: A\n");
       }},
      {"support folder missing", [](Project& p, BuildOptions&) { fs::remove_all(p / "proj" / "support"); }},
      {"splash image missing", [](Project& p, BuildOptions&) { fs::remove(p / "proj" / "art" / "splash.bmp"); }},
      {"stub with a script already appended",
       [](Project& p, BuildOptions&) { WriteFile(p / "stub.exe", FakeStub() + "Comment\r\n$\r\n"); }},
      // Found only while the archive is written, after the program has been.
      {"support entry that is neither file nor folder",
       [](Project& p, BuildOptions&) { fs::create_symlink("nowhere", p / "proj" / "support" / "zz-dangling"); }},
      {"stub that is no program", [](Project& p, BuildOptions&) { WriteFile(p / "stub.exe", "hello"); }},
      {"stub missing", [](Project& p, BuildOptions&) { fs::remove(p / "stub.exe"); }},
      {"archive library missing", [](Project& p, BuildOptions&) { fs::remove(p / "zyr.lib"); }},
      {"base name with a path", [](Project&, BuildOptions& o) { o.base = "sub/setup"; }},
      {"base name with a colon", [](Project&, BuildOptions& o) { o.base = "a:b"; }},
  };
  // Each case starts with a fresh project and a successful build. Overwriting setup.exe with a
  // marker makes any rewrite of the program visible in the comparison.
  for (const auto& [what, breakIt] : failures) {
    Project p;
    Build(p.Options());
    WriteFile(p / "out" / "setup.exe", "previous build");
    std::map<std::string, std::string> before = Snapshot(p / "out");
    BuildOptions o = p.Options();
    breakIt(p, o);
    EXPECT_THROW(Build(o), std::runtime_error) << what;
    // The whole tree is compared, so a temporary file left in the output folder also fails the
    // case.
    EXPECT_EQ(Snapshot(p / "out"), before) << what;
  }
}

TEST(Build, ReportsProgressAndSummary) {
  Project p;
  BuildOptions o = p.Options();
  std::map<std::string, std::vector<std::pair<uint64_t, uint64_t>>> steps;
  // Collects each call under its step name, so each step's sequence can be checked separately.
  o.progress = [&](std::string_view step, uint64_t done, uint64_t total) {
    steps[std::string(step)].push_back({done, total});
  };
  BuildSummary summary;
  Build(o, &summary);
  ASSERT_EQ(steps.size(), 2u);
  for (const auto& [step, calls] : steps) {
    // The done count never goes down within a step.
    for (size_t i = 1; i < calls.size(); ++i) EXPECT_LE(calls[i - 1].first, calls[i].first) << step;
    EXPECT_EQ(calls.back().first, calls.back().second) << step;  // the last call says: all done
  }
  // Both totals are 1: the one support file and the one data file.
  EXPECT_EQ(steps["compressing support files"].back().second, 1u);
  EXPECT_EQ(steps["copying the data folder"].back().second, 1u);
  EXPECT_EQ(summary.outputFolder, o.outputFolder);
  EXPECT_EQ(summary.program, "setup.exe");
  EXPECT_EQ(summary.archived.files, 1u);
  EXPECT_EQ(summary.archived.bytes, 12u);  // "support file"
  EXPECT_EQ(summary.archiveSize, fs::file_size(p / "out" / "setup.res"));
  EXPECT_TRUE(summary.hasData);
  EXPECT_EQ(summary.data.files, 1u);
  // 7 bytes, the length of "payload".
  EXPECT_EQ(summary.data.bytes, 7u);
}

TEST(BuildProgress, SizesAndSummaryLine) {
  // Sizes below 1024 show in bytes. Above that they show with one decimal in KB, MB, GB or TB. TB
  // is the largest unit, so 3 << 50 is written as 3072.0 TB.
  const std::pair<uint64_t, const char*> sizes[] = {{0, "0 bytes"},          {1023, "1023 bytes"},
                                                    {1024, "1.0 KB"},        {1536, "1.5 KB"},
                                                    {5ull << 30, "5.0 GB"},  {3ull << 50, "3072.0 TB"}};
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(FormatSize(bytes), text);
  BuildSummary s;
  s.outputFolder = "out";
  s.program = "setup.exe";
  s.archive = "setup.res";
  s.archived = {1, 2048};
  s.archiveSize = 512;
  s.seconds = 1.25;
  // 1.25 s is printed as "1.2 s". One archived file is written in the singular.
  EXPECT_EQ(FormatSummary(s), "built out: setup.exe, setup.res (1 file, 2.0 KB, compressed 512 bytes) in 1.2 s");
  s.hasData = true;
  // 3 << 20 bytes is 3.0 MB. With hasData set, a data section is added before the time.
  s.data = {3, 3 << 20};
  EXPECT_EQ(FormatSummary(s),
            "built out: setup.exe, setup.res (1 file, 2.0 KB, compressed 512 bytes), data (3 files, 3.0 MB) in 1.2 s");
}

TEST(BuildProgress, OneTerminalLineRewrittenAndErased) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  {
    TerminalProgress progress(f);
    progress.Show("copying", 0, 10);
    progress.Show("copying", 10, 10);  // the last step always shows
  }
  // The TerminalProgress destructor at the end of the block writes the erasing text, so the file
  // is read only after that.
  std::rewind(f);
  char buffer[256] = {};
  std::string text(buffer, std::fread(buffer, 1, sizeof buffer, f));
  std::fclose(f);
  // Each Show starts with a carriage return and rewrites the same terminal line.
  EXPECT_EQ(text.substr(0, 15), "\rcopying: 0/10\r");
  EXPECT_NE(text.find("\rcopying: 10/10"), std::string::npos);
  // The erase is a carriage return, 14 spaces (the length of "copying: 10/10") and another
  // carriage return.
  EXPECT_EQ(text.substr(text.size() - 16), "\r" + std::string(14, ' ') + "\r");  // erased at the end
}

TEST(Build, MissingProjectFolderIsReportedAtItsLine) {
  Project p;
  fs::remove_all(p / "proj" / "payload");
  try {
    Build(p.Options());
    FAIL() << "no error";
  } catch (const SourceError& e) {
    // A missing data folder is reported as one SourceError diagnostic, with a source position,
    // whose message names "data folder".
    ASSERT_EQ(e.diagnostics().size(), 1u);
    EXPECT_EQ(e.diagnostics()[0].pos.line, 6);
    EXPECT_NE(e.diagnostics()[0].message.find("data folder"), std::string::npos);
  }
}

TEST(StubImage, ChecksTheImageEndsWhereItsSectionsEnd) {
  // FakeStub(4096) makes an image that is exactly 4096 bytes long.
  EXPECT_EQ(StubImageSize(FakeStub(4096)), 4096u);
  EXPECT_NO_THROW(CheckStub(FakeStub(), "stub.exe"));

  std::string stub = FakeStub();
  std::string wrongOptionalHeader = stub;
  // The PE header sits at 0x80. Four bytes of signature plus 16 bytes into the file header reach
  // the SizeOfOptionalHeader field.
  wrongOptionalHeader[0x80 + 4 + 16] = static_cast<char>(240);  // a 64-bit image's header size
  std::string noPe = stub;
  // Changing the first byte of the "PE" signature at 0x80 leaves a stub that has no PE signature.
  noPe[0x80] = 'X';
  std::string tableOutside = stub;
  // 0x3C holds the offset of the PE header. Setting it to 0x3F0 puts a valid signature so close to
  // the end that the section table runs past the image.
  tableOutside[0x3C] = static_cast<char>(0xF0);
  tableOutside[0x3D] = static_cast<char>(0x03);  // PE header at 0x3F0, section table past the end
  tableOutside.replace(0x3F0, 4, std::string("PE\0\0", 4));
  const std::pair<const char*, std::string> bad[] = {
      {"too short", "MZ"},
      {"no MZ", "ZM" + stub.substr(2)},
      {"no PE signature", noPe},
      {"not a 32-bit image", wrongOptionalHeader},
      {"section table past the end", tableOutside},
      {"bytes after the last section", stub + "x"},
      {"cut before the end of its sections", stub.substr(0, stub.size() - 1)},
  };
  for (const auto& [what, bytes] : bad) EXPECT_THROW(CheckStub(bytes, "stub.exe"), BuildError) << what;
}

// The command-line program: exit status and messages as an author sees them.
TEST(Quillbuild, CommandLine) {
  Project p;
  WriteFile(p / "bad.qms", kProjectHeader + "Comment\nSet Varible: A\n");
  // The QM_QUILLBUILD macro supplies the command-line program's path.
  const std::string tool = QM_QUILLBUILD;
  const std::string o = " -o " + (p / "out").string() + " --stub " + (p / "stub.exe").string() + " --zyr " +
                        (p / "zyr.lib").string();
  const struct {
    std::string arguments;
    int status;
    std::string output;  // expected at the start of the output
  } cases[] = {
      // One line of summary, which -q silences.
      {p.Options().source + o, 0,
       "built " + (p / "out").string() + ": setup.exe, setup.res (1 file, 12 bytes, compressed "},
      {"-q " + p.Options().source + o, 0, ""},
      {(p / "bad.qms").string() + o, 1,
       (p / "bad.qms").string() + ":7: unknown command \"Set Varible\"; did you mean \"Set Variable\"?\n"},
      {(p / "bad.qms").string() + " --script-only " + (p / "s.txt").string(), 1, (p / "bad.qms").string() + ":7:"},
      {p.Options().source + " --script-only " + (p / "s.txt").string(), 0, ""},
      {p.Options().source, 2, "quillbuild: no output folder given (-o)"},
      {p.Options().source + o + " --bogus", 2, "quillbuild: unknown option --bogus"},
      {"", 2, "quillbuild: no source given"},
      {(p / "missing.qms").string() + o, 1, "quillbuild: cannot open setup source"},
  };
  // Each case's output is compared by prefix. When the expected output is empty, the whole output
  // must be empty. Status 0 means success, 1 a source or build error, and 2 a usage error.
  for (const auto& c : cases) {
    std::string output;
    EXPECT_EQ(test::RunCommand(tool + " " + c.arguments, output), c.status) << c.arguments << "\n" << output;
    EXPECT_EQ(output.substr(0, c.output.size()), c.output) << c.arguments;
    if (c.output.empty()) {
      EXPECT_EQ(output, "") << c.arguments;
    }
  }
  // The successful cases wrote these files, and the later failing cases left them in place.
  EXPECT_TRUE(fs::exists(p / "out" / "setup.exe"));
  EXPECT_TRUE(fs::exists(p / "s.txt"));
}

}  // namespace
}  // namespace qm::builder
