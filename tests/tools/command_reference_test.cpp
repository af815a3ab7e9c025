// docs/commands.md is the reference the build writes from the description of the
// commands: the checked-in copy must be the one the build writes.
#include "builder/command_reference_doc.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "script/command_parameters.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace qm::builder {
namespace {

TEST(CommandReference, TheCheckedInFileIsCurrent) {
  fs::path checkedIn = fs::path(QM_SOURCE_DIR) / "docs" / "commands.md";
  ASSERT_TRUE(fs::exists(checkedIn));
  EXPECT_TRUE(test::ReadFile(checkedIn) == CommandReferenceMarkdown())
      << "docs/commands.md is stale: run cmake --build --preset host --target update_commands_md and commit it";
}

TEST(CommandReference, CoversEveryCommandAndTheLinksFromTheOtherDocs) {
  std::string reference = CommandReferenceMarkdown();
  for (const CommandSpec& spec : CommandSpecs())
    EXPECT_NE(reference.find("### " + std::string(spec.name) + "\n"), std::string::npos) << spec.name;
  for (const char* doc : {"README.md", "docs/source-format.md"})
    EXPECT_NE(test::ReadFile(fs::path(QM_SOURCE_DIR) / doc).find("commands.md"), std::string::npos) << doc;
}

}  // namespace
}  // namespace qm::builder
