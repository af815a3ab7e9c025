// The engine's own dispatch table, as setup.exe builds it, against the
// description of the commands' parameters: the same names, and every described
// command handled by its family rather than by the "not available" stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bootstrap/engine_services.h"
#include "script/command_parameters.h"
#include "script/command_table.h"

namespace qm {
namespace {

TEST(EngineCommands, TheDispatchTableHandlesEveryDescribedCommand) {
  CommandTable table = BuildCommandTable();
  std::vector<std::string> dispatched = table.Names();
  std::vector<std::string> described;
  for (const CommandSpec& spec : CommandSpecs()) described.emplace_back(spec.name);
  std::sort(dispatched.begin(), dispatched.end());
  std::sort(described.begin(), described.end());
  EXPECT_EQ(dispatched, described);
  using Plain = void (*)(Interpreter&);
  for (const CommandSpec& spec : CommandSpecs()) {
    const CommandHandler* handler = table.Find(spec.name);
    ASSERT_NE(handler, nullptr) << spec.name;
    const Plain* plain = handler->target<Plain>();
    EXPECT_FALSE(plain && *plain == &CommandNotAvailable) << spec.name << " is not available in the engine";
  }
}

}  // namespace
}  // namespace qm
