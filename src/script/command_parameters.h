// What every built-in command reads: its parameters in order, each with a name, a
// kind and whether it may be left empty, and the variables the command sets. The
// one description of the commands' parameters: the builder checks each command
// line against it before it writes a setup, the command reference is generated
// from it (with the texts of command_reference.h), and code that must know which
// values are secret asks it which parameters are passwords. A test holds it
// against the dispatch table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

enum class ParameterKind : uint8_t {
  Text,         // any text; variable references are expanded where the command expands
  Path,         // a file or folder, path-expanded
  Number,       // a decimal integer (an optional sign, then digits)
  Boolean,      // true when "TRUE" in any letter case or "-1", false otherwise
  Variable,     // the name of a variable the command sets, changes or tests
  Operator,     // the comparison kind of a condition: "0" to "6"
  Enumeration,  // one of a list of codes or words
  CommaList,    // comma text: items separated by commas, quoted when they hold blanks or commas
  Password,     // a secret text: never traced, never shown
  Unused,       // a place the engine does not read
};

// What a command does with the variable a Variable parameter names.
enum class VariableUse : uint8_t {
  Sets,     // writes its result there (creating the variable when it is missing)
  Changes,  // reads the variable and writes the changed value back
  Reads,    // only reads it (a condition)
};

// How a Variable parameter spells the name.
enum class VariableNaming : uint8_t {
  Stripped,   // "RESULT" and "$RESULT$" both name RESULT
  AsWritten,  // taken as written: "$RESULT$" names a variable called $RESULT$
};

// One part of a parameter written "first|second|...": the parts after the first.
struct ParameterPart {
  std::string_view name;
  ParameterKind kind = ParameterKind::Text;
  std::string_view values;  // as ParameterSpec::values
};

struct ParameterSpec {
  std::string_view name;
  ParameterKind kind = ParameterKind::Text;
  // May be empty or left out. A parameter that may not is required: the command
  // misbehaves without it (a run-time error, a result nobody can read).
  bool optional = false;
  // Enumeration: the allowed values, "|" between them, a numeric range as
  // "first-last" ("0-90", "0|10", "EXPANDSTRING|APPEND"). Number: the range the
  // engine keeps to, or empty for any number.
  std::string_view values;
  // A value outside `values` is still read (as the nearest value, or as a
  // default): legal, but worth a warning rather than an error.
  bool lenient = false;
  // A Boolean the engine compares with "TRUE" exactly: "true" reads as false.
  bool exactTrue = false;
  VariableUse use = VariableUse::Sets;
  VariableNaming naming = VariableNaming::Stripped;
  // Values the engine reads after a "|" in this parameter, in order.
  std::vector<ParameterPart> parts;

  // Modifiers, so that a table row reads as a sentence.
  ParameterSpec Optional() const;
  ParameterSpec Lenient() const;
  ParameterSpec ExactTrue() const;
  ParameterSpec AsWritten() const;
  ParameterSpec Values(std::string_view allowed) const;
  ParameterSpec Then(std::string_view name, ParameterKind kind, std::string_view values = {}) const;
};

enum class CommandFamily : uint8_t {
  ControlFlow,
  Variables,
  Files,
  Registry,
  Processes,
  Components,
  Dialogs,
  WindowsInstaller,
  InstallTime,
  Media,
  SystemInformation,
  Accounts,
  Iis,
  DotNet,
  Shell,
};

struct CommandSpec {
  std::string_view name;
  CommandFamily family;
  std::vector<ParameterSpec> parameters;  // parameter k is parameters[k - 1]
  // Variables the command sets besides those its parameters name.
  std::vector<std::string_view> alsoSets = {};
  // Takes any parameters and does nothing with them ("Comment", "Ignore", ...).
  bool anyParameters = false;
};

// Every built-in command, in the order of the dispatch table.
const std::vector<CommandSpec>& CommandSpecs();
// Nothing for a name that is no built-in command (names compare exactly).
const CommandSpec* FindCommandSpec(std::string_view name);

// Whether parameter k (1-based) of the command is a password: a value to keep out
// of traces, logs and messages. False for a name that is no built-in command.
bool IsPasswordParameter(std::string_view command, size_t k);

// The parameters (1-based) that name a variable the command sets or changes.
std::vector<size_t> SetVariableParameters(const CommandSpec& command);

// The lower-case name of a kind, as the reference and the builder's messages use it.
std::string_view KindName(ParameterKind kind);
std::string_view FamilyName(CommandFamily family);

// The allowed values of an Enumeration or a ranged Number as written, one item a
// value or a range ("0-3").
std::vector<std::string_view> SplitValues(std::string_view values);
// Whether text is one of the allowed values (a range is tested as a number).
bool IsAllowedValue(std::string_view values, std::string_view text);
// The allowed values for a reader: items joined by ", ", a range as its ends
// joined by `to` ("0 to 4" with " to ").
std::string ValuesText(std::string_view values, std::string_view to);

}  // namespace qm
