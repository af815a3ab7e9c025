// Defines given to the builder (-D) over the source's compiler variables.
#include "builder/compiler_variables.h"

#include <gtest/gtest.h>

#include "builder/build.h"
#include "builder/source_parser.h"
#include "script/script_loader.h"
#include "test_files.h"

namespace qm::builder {
namespace {

using test::kProjectHeader;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// ParseDefine returns nullopt and fills problem on failure. A bare name becomes the flag value
// "TRUE". An empty name, a "#" in the name, or "$" as the name or the value is refused.
TEST(ParseDefine, NameAndValueOrAFlag) {
  const struct {
    std::string text;
    bool ok;
    std::string name, value;
  } cases[] = {
      {"EDITION=Trial", true, "EDITION", "Trial"},
      {"GREETING=a=b", true, "GREETING", "a=b"},  // only the first "=" separates
      {"EMPTY=", true, "EMPTY", ""},
      {"NIGHTLY", true, "NIGHTLY", "TRUE"},       // a flag, as the engine reads one
      {"=value", false, "", ""},
      {"A#B=1", false, "", ""},
      {"$=1", false, "", ""},
      {"A=$", false, "", ""},
  };
  for (const auto& c : cases) {
    std::string problem;
    std::optional<Define> d = ParseDefine(c.text, problem);
    ASSERT_EQ(d.has_value(), c.ok) << c.text;
    if (!d) {
      EXPECT_FALSE(problem.empty()) << c.text;
      continue;
    }
    EXPECT_EQ(d->name, c.name);
    EXPECT_EQ(d->value, c.value);
  }
}

TEST(ApplyDefines, OverridesTheSourceAndAddsNewNames) {
  SetupSource s = ParseSetupSource(kProjectHeader + "[variables]\nEDITION = Full\nOTHER = x\n", "setup.qms");
  // Names match regardless of case. "edition" replaces EDITION's value in place, and its position
  // becomes "-D edition". NEW is not in the source, so it is appended once, and the later define
  // overwrites the earlier value.
  ApplyDefines(s, {{"edition", "Trial"}, {"NEW", "1"}, {"NEW", "2"}});
  ASSERT_EQ(s.compilerVariables.size(), 3u);
  EXPECT_EQ(s.compilerVariables[0].name, "EDITION");  // keeps its place and the source's spelling
  EXPECT_EQ(s.compilerVariables[0].value, "Trial");
  EXPECT_EQ(s.compilerVariables[0].pos.file, "-D edition");
  EXPECT_EQ(s.compilerVariables[1].value, "x");
  EXPECT_EQ(s.compilerVariables[2].name, "NEW");
  EXPECT_EQ(s.compilerVariables[2].value, "2");  // the last define wins
}

// The engine sees the define's value in the built script.
TEST(Quillbuild, DefinesReachTheScript) {
  TempFolder tmp;
  WriteFile(tmp / "setup.qms", kProjectHeader + "[variables]\nSINGLEINSTANCE = FALSE\nEDITION = Full\n");
  const std::string command = std::string(QM_QUILLBUILD) + " " + (tmp / "setup.qms").string() + " --script-only " +
                              (tmp / "s.txt").string();
  std::string output;
  // Runs the quillbuild program with --script-only and reads the result back through the engine's
  // loader. Both "-D NAME" and "-DNAME=VALUE" are accepted, and the SINGLEINSTANCE flag overrides
  // the source's FALSE.
  ASSERT_EQ(test::RunCommand(command + " -D SINGLEINSTANCE -DEDITION=Trial -D NIGHTLY=2024", output), 0) << output;
  qm::CompiledScript script = qm::ParseScript(ReadFile(tmp / "s.txt"));
  EXPECT_TRUE(script.CompilerFlag("SINGLEINSTANCE"));
  EXPECT_EQ(script.ExpandCompilerVariables("#EDITION# #NIGHTLY#"), "Trial 2024");

  // A value the code page cannot hold names the option.
  EXPECT_EQ(test::RunCommand(command + " -D EDITION=\xE4\xB8\xAD", output), 1);
  // A value the code page cannot hold fails with exit code 1 and is prefixed by its option.
  EXPECT_EQ(output.substr(0, 12), "-D EDITION: ") << output;
  const struct {
    std::string arguments;
    std::string message;
  } bad[] = {{" -D", "quillbuild: -D needs NAME or NAME=VALUE"}, {" -D A#B", "quillbuild: -D A#B: "}};
  for (const auto& b : bad) {
    // Malformed -D arguments fail with exit code 2 instead.
    EXPECT_EQ(test::RunCommand(command + b.arguments, output), 2) << b.arguments;
    EXPECT_EQ(output.substr(0, b.message.size()), b.message);
  }
}

}  // namespace
}  // namespace qm::builder
