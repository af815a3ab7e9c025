// The description of the commands' parameters against the engine: the dispatch
// table, the compilation pass's own parameter checks and the predefined
// variables; and the reference texts against the description.
#include "script/command_parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "script/comma_text.h"
#include "script/command_reference.h"
#include "script/command_table.h"
#include "script/compile_pass.h"
#include "script/script_loader.h"
#include "script_text.h"

namespace qm {
namespace {

// The description must follow the dispatch list in exactly its order; the base table's names are
// compared only after sorting, since its order may differ.
TEST(CommandParametersTest, DescribesEveryDispatchedCommandInTheTablesOrder) {
  std::vector<std::string> described;
  for (const CommandSpec& spec : CommandSpecs()) described.emplace_back(spec.name);
  std::vector<std::string> dispatched(BuiltinCommandNames().begin(), BuiltinCommandNames().end());
  EXPECT_EQ(described, dispatched);

  std::vector<std::string> table = MakeBaseCommandTable().Names();
  std::sort(table.begin(), table.end());
  std::sort(described.begin(), described.end());
  EXPECT_EQ(table, described) << "the base dispatch table and the description hold different names";
}

TEST(CommandParametersTest, EveryParameterIsWellFormed) {
  for (const CommandSpec& spec : CommandSpecs()) {
    SCOPED_TRACE(std::string(spec.name));
    // A command that takes any parameters lists none; Enumeration and Operator need a value list,
    // Number may carry one (a range), and every other kind carries none.
    EXPECT_TRUE(!spec.anyParameters || spec.parameters.empty());
    for (const ParameterSpec& p : spec.parameters) {
      SCOPED_TRACE(std::string(p.name));
      EXPECT_FALSE(p.name.empty());
      const bool listed = p.kind == ParameterKind::Enumeration || p.kind == ParameterKind::Operator;
      if (listed) {
        EXPECT_FALSE(p.values.empty());
      } else if (p.kind != ParameterKind::Number) {
        EXPECT_TRUE(p.values.empty());
      }
      // An empty item, as from a doubled separator, would be a value that can never be chosen.
      for (std::string_view item : SplitValues(p.values)) EXPECT_FALSE(item.empty());
      // exactTrue belongs only on Boolean parameters, and an Unused slot must be optional so
      // scripts may leave it empty.
      EXPECT_TRUE(!p.exactTrue || p.kind == ParameterKind::Boolean);
      EXPECT_TRUE(p.kind != ParameterKind::Unused || p.optional);
    }
  }
}

// The compilation pass refuses a command whose result variable is missing
// ("Variable required"): the description must not call that parameter optional.
// Mathematics needs its result unless it only seeds, Parse String one of its two
// results: the builder checks those cases by themselves.
TEST(CommandParametersTest, AgreesWithTheCompilationPassOnRequiredVariables) {
  for (const CommandSpec& spec : CommandSpecs()) {
    if (spec.parameters.empty() || spec.name == "Mathematics" || spec.name == "Parse String") continue;
    testing::TestScript source;
    testing::TestCommand command{std::string(spec.name), {}};
    for (const ParameterSpec& p : spec.parameters)
      command.params.push_back(p.kind == ParameterKind::Variable ? "" : p.kind == ParameterKind::Operator ? "5" : "1");
    source.commands.push_back(command);
    TVariableManager store;
    CompileResult result = CompileScript(ParseScript(source.Text()), store);
    // Scripts failing for any other reason say nothing about variables and are skipped.
    if (result.message != "Variable required") continue;
    bool required = false;
    for (const ParameterSpec& p : spec.parameters)
      required = required || (p.kind == ParameterKind::Variable && !p.optional);
    EXPECT_TRUE(required) << spec.name << ": the compilation pass requires a variable the description calls optional";
  }
}

// Parameter positions count from 1, so Create User's position 0 is never a password, and an
// unknown command has none.
TEST(CommandParametersTest, AnswersWhichParametersArePasswords) {
  struct Case {
    std::string_view command;
    size_t k;
    bool password;
  } cases[] = {
      {"Run Program As", 6, true}, {"Run Program As", 5, false}, {"Create User", 4, true},
      {"Install Service", 14, true}, {"Schedule Task", 14, true}, {"Extract 7Zip Archive", 4, true},
      {"Create User", 0, false},   {"Create User", 10, false},   {"No Such Command", 1, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsPasswordParameter(c.command, c.k), c.password) << c.command << " parameter " << c.k;
}

TEST(CommandParametersTest, NamesTheVariablesACommandSets) {
  // Parse String writes results into parameters 3 and 4, Replace String into parameter 1; an
  // unknown name gives nullptr.
  EXPECT_EQ(SetVariableParameters(*FindCommandSpec("Parse String")), (std::vector<size_t>{3, 4}));
  EXPECT_EQ(SetVariableParameters(*FindCommandSpec("Replace String")), (std::vector<size_t>{1}));
  // A condition only reads its variable.
  EXPECT_TRUE(SetVariableParameters(*FindCommandSpec("If")).empty());
  EXPECT_EQ(FindCommandSpec("Set Varible"), nullptr);
}

// A range such as "0-4" is inclusive and accepts "+7" but rejects negatives, non-numbers and the
// empty text; a list such as "0|10" needs an exact, case-sensitive match, so "1" is not taken as a
// prefix of "10".
TEST(CommandParametersTest, TestsValuesAgainstListsAndRanges) {
  struct Case {
    std::string_view values, text;
    bool allowed;
  } cases[] = {
      {"0-4", "0", true},      {"0-4", "4", true},     {"0-4", "5", false},      {"0-4", "-1", false},
      {"0-4", "x", false},     {"0-4", "", false},     {"0|10", "10", true},     {"0|10", "1", false},
      {"0-90", "+7", true},    {"TRUE|BINARY", "BINARY", true}, {"TRUE|BINARY", "binary", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAllowedValue(c.values, c.text), c.allowed) << c.values << " " << c.text;
}

TEST(CommandReferenceTest, GivesEveryCommandItsTexts) {
  const std::vector<CommandReference>& references = CommandReferences();
  // References and specs are parallel lists matched by index, with one meaning per parameter.
  ASSERT_EQ(references.size(), CommandSpecs().size());
  for (size_t i = 0; i < references.size(); ++i) {
    const CommandSpec& spec = CommandSpecs()[i];
    const CommandReference& ref = references[i];
    SCOPED_TRACE(std::string(spec.name));
    EXPECT_EQ(ref.name, spec.name);
    EXPECT_EQ(ref.meanings.size(), spec.parameters.size());
    for (std::string_view meaning : ref.meanings) EXPECT_FALSE(meaning.empty());
    EXPECT_FALSE(ref.summary.empty());
    EXPECT_FALSE(ref.failure.empty());
    // The example is a line of the command itself.
    std::string_view first = ref.example.substr(0, ref.example.find('\n'));
    EXPECT_TRUE(first == spec.name || first.substr(0, spec.name.size() + 1) == std::string(spec.name) + ":")
        << ref.example;
  }
}

// Every name the engine counts as set before the first command is explained,
// except the three the compilation pass spells differently from the engine.
TEST(CommandReferenceTest, ExplainsEveryPredefinedVariable) {
  std::set<std::string> documented;
  for (const PredefinedVariable& v : PredefinedVariables()) {
    EXPECT_FALSE(v.meaning.empty()) << v.name;
    EXPECT_TRUE(documented.insert(std::string(v.name)).second) << v.name << " is listed twice";
  }
  // Compiling an empty script leaves only the predefined names in the store.
  TVariableManager store;
  testing::TestScript empty;
  ASSERT_EQ(CompileScript(ParseScript(empty.Text()), store).result, kCompiledOk);
  const std::set<std::string> passOnly = {"KUVO_COMPRESSCACHE", "KUVO_DISABLEROLLBACK",
                                          "KUVO_DISABLEVISTARESTARTMANAGER"};
  std::set<std::string> predefined;
  std::vector<std::string> snapshot = FromCommaText(store.Snapshot());  // name, value, ...
  // Stepping by two keeps the names and skips their values; the pass's own three spellings are
  // left out.
  for (size_t i = 0; i < snapshot.size(); i += 2)
    if (!passOnly.count(snapshot[i])) predefined.insert(snapshot[i]);
  for (const std::string& name : predefined) EXPECT_TRUE(documented.count(name)) << name << " is not explained";
  // The run-time spellings of those three options are documented even though the pass does not
  // predefine them.
  const std::set<std::string> runTimeOnly = {"KUVO_COMPRESS_INSTALLER_CACHE", "KUVO_DISABLE_ROLLBACK",
                                             "KUVO_DISABLE_VISTA_RESTART_MANAGER"};
  for (const std::string& name : documented)
    EXPECT_TRUE(predefined.count(name) || runTimeOnly.count(name)) << name << " is no predefined variable";
}

}  // namespace
}  // namespace qm
