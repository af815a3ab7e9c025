// The driver's command language. A script is a list of steps, one command per
// line of a script file, or on the command line as arguments separated by a ";"
// argument. A line is split into words at blanks; double quotes group words
// ("C:\Program Files\Foo"), and "" inside quotes stands for one quote.
// Backslashes are ordinary characters. Lines starting with "#" are comments.
//
//   wait-dialog license.dfm 20
//   check AcceptBox
//   expect-enabled NextButton true
//   click NextButton
//
// Every command is checked against the command table before anything runs, so a
// mistyped command fails the script at once instead of half-way through a wizard.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qm::uidriver {

struct Step {
  std::string where;               // "script.txt:3" or "argument 2", for messages
  std::vector<std::string> words;  // the command and its arguments
};

class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Splits one line into words; throws ScriptError for an unclosed quote.
std::vector<std::string> SplitWords(std::string_view line);

// The steps of a script file's text (file names the file in messages).
std::vector<Step> ParseScriptText(std::string_view text, const std::string& file);

// The steps given as command-line arguments: each ";" argument ends a step.
std::vector<Step> ParseArguments(const std::vector<std::string>& arguments);

struct CommandInfo {
  std::string_view name;
  std::size_t min_args;
  std::size_t max_args;  // SIZE_MAX: any number
  std::string_view usage;
};

// The commands the driver knows, for validation and the usage text.
const std::vector<CommandInfo>& Commands();

// Throws ScriptError naming the step when a command is unknown or has the wrong
// number of arguments. "within SECONDS COMMAND ..." is checked with its inner
// command, which must be one of the expect commands.
void Validate(const std::vector<Step>& steps);

// "true"/"false" (any letter case), or nothing.
std::optional<bool> ParseBool(std::string_view text);
// A non-negative number of seconds, fractions allowed ("0.5"), or nothing.
std::optional<double> ParseSeconds(std::string_view text);

// Compares ASCII names without regard to case, as the engine compares control
// names.
bool SameName(std::string_view a, std::string_view b);

// Removes the "&" that marks a mnemonic ("&Next >" -> "Next >"; "&&" -> "&").
std::string WithoutMnemonic(std::string_view caption);

}  // namespace qm::uidriver
