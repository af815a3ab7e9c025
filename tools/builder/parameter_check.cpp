/*
 * Checks every command line of a setup source against its command's parameter description and
 * reports what the engine would misread. CheckParameters skips disabled commands, plug-in commands
 * (names compared in upper case), unknown commands and commands with anyParameters, and runs one
 * LineChecker per remaining line. Run first compares the number of given and taken parameters. It
 * then either hands "Mathematics" to its own operand rules, or walks the parameters in order.
 * Custom may replace or extend a parameter's check, CheckParameter splits a value at "|" into its
 * parts, and CheckValue tests each part by kind. Mistakes go to the DiagnosticList and suspicious
 * values to the returned warnings.
 */
#include "builder/parameter_check.h"

#include <cctype>
#include <optional>
#include <set>
#include <string>

#include "builder/command_names.h"
#include "script/command_parameters.h"
#include "script/text.h"
#include "script/variables.h"

namespace qm::builder {

namespace {

using K = ParameterKind;

// Separates a Set Variable name from the flag written after it; CheckPersistedName looks for it
// and reads the text after it as that flag.
constexpr std::string_view kPersistMarker = "$KUVO$KUVO$";

// A value the run decides: a "$NAME$" reference or a "#NAME#" compiler variable.
bool DecidedAtRunTime(std::string_view text) {
  // Any two '$' anywhere make the value a run-time one: "a$b$" passes, "$5" does not.
  size_t dollar = text.find('$');
  if (dollar != std::string_view::npos && text.find('$', dollar + 1) != std::string_view::npos) return true;
  // Each '#' is tried as an opening one; for "# #x#" the first pair encloses " " and is rejected,
  // the next pair encloses "x" and counts.
  for (size_t open = text.find('#'); open != std::string_view::npos; open = text.find('#', open + 1)) {
    size_t close = text.find('#', open + 1);
    // No '#' after this one means no later '#' can close either, so the search ends.
    if (close == std::string_view::npos) break;
    std::string_view name = text.substr(open + 1, close - open - 1);
    if (!name.empty() && name.find_first_of(" \\") == std::string_view::npos) return true;
  }
  return false;
}

// Empty is never a name; besides ASCII letters, digits, '_', '-' and '.', every byte from 0x80 up
// passes, so UTF-8 names are accepted byte by byte.
bool IsVariableName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    // The cast matters because std::isalnum is undefined for negative char values other than EOF.
    unsigned char u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) || c == '_' || c == '-' || c == '.' || u >= 0x80)) return false;
  }
  return true;
}

// "0 to 4", "0, 10", "TRUE, EXPANDSTRING, BINARY".
std::string Rendered(std::string_view values) { return ValuesText(values, " to "); }

// Wraps without escaping, so a quote inside text shows as is.
std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

constexpr std::string_view kComparisons =
    "0 to 6 (0 equal, 1 contains, 2 greater, 3 contains ignoring case, 4 equal ignoring case, 5 exists, 6 greater "
    "version)";

// The phrase that follows "expected" in a message; kinds not listed (text, path and the like) fall
// to the general "a value".
std::string Expected(K kind, std::string_view values) {
  switch (kind) {
    case K::Number: return values.empty() ? "a whole number" : "a whole number from " + Rendered(values);
    case K::Boolean: return "TRUE or FALSE";
    case K::Operator: return std::string(kComparisons);
    case K::Enumeration: return "one of " + Rendered(values);
    case K::Variable: return "a variable name (letters, digits and _)";
    default: return "a value";
  }
}

// What an author most likely meant by a boolean written another way.
std::optional<std::string> BooleanHint(std::string_view text) {
  // Matched through EqualsNoCase, so "YES" and "Off" get the same hints as "yes" and "off".
  static const char* const kTrue[] = {"yes", "y", "on", "1", "ja", "oui", "wahr", "vrai"};
  static const char* const kFalse[] = {"no", "n", "off", "0", "nein", "non", "falsch", "faux"};
  for (const char* word : kTrue)
    if (EqualsNoCase(text, word)) return "TRUE";
  for (const char* word : kFalse)
    if (EqualsNoCase(text, word)) return "FALSE";
  return std::nullopt;
}

// Maps operators and words an author might write to the comparison code to use; "<>" and "!=" map
// to equality plus parameter 4.
std::optional<std::string> ComparisonHint(std::string_view text) {
  struct Hint {
    const char* written;
    const char* meant;
  } static const kHints[] = {{"=", "0"},        {"==", "0"},       {"eq", "0"},      {"equal", "0"},
                             {"equals", "0"},   {">", "2"},        {"gt", "2"},      {"contains", "1"},
                             {"exists", "5"},   {"<>", "0 with parameter 4 TRUE"},
                             {"!=", "0 with parameter 4 TRUE"}};
  for (const Hint& hint : kHints)
    if (EqualsNoCase(text, hint.written)) return std::string(hint.meant);
  return std::nullopt;
}

// The words of a value list, for a suggestion.
std::optional<std::string> WordHint(std::string_view values, std::string_view text) {
  // Items that parse as integers or contain '-' are dropped, so only words are offered; a list
  // without words gives no hint at all.
  std::vector<std::string> words;
  for (std::string_view item : SplitValues(values))
    if (!ParseInt64(item) && item.find('-') == std::string_view::npos) words.emplace_back(item);
  if (words.empty()) return std::nullopt;
  return SuggestName(text, words);
}

// Checks one command line; it holds references to the command, its spec and both sinks, so all of
// them must outlive the checker, which is used for a single Run.
class LineChecker {
 public:
  LineChecker(const Command& command, const CommandSpec& spec, DiagnosticList& problems,
              std::vector<Diagnostic>& warnings)
      : command_(command), spec_(spec), problems_(problems), warnings_(warnings) {}

  void Run() {
    // Example: a command taking 3 parameters written with 5, the last two empty, gets only a
    // warning and is checked on; any non-empty surplus value is an error and ends the line's
    // checks.
    const size_t given = command_.parameters.size(), taken = spec_.parameters.size();
    if (given > taken) {
      bool surplusEmpty = true;
      for (size_t k = taken + 1; k <= given; ++k) surplusEmpty = surplusEmpty && Value(k).empty();
      if (!surplusEmpty) return Error(TooMany(given, taken));
      Warn(TooMany(given, taken) + ": the empty ones after parameter " + std::to_string(taken) + " are not read");
    }
    // Mathematics bypasses both the loop and Custom; its operation decides which operands are
    // read.
    if (spec_.name == "Mathematics") return CheckMathematics();
    for (size_t k = 1; k <= taken; ++k) {
      // A true result from Custom means the parameter's own check is skipped.
      if (Custom(k)) continue;
      const ParameterSpec& p = spec_.parameters[k - 1];
      CheckParameter(k, p, p.optional);
    }
  }

 private:
  // Parameters are numbered from 1; a number past the given ones reads as "", so a missing
  // parameter looks like an empty one.
  std::string Value(size_t k) const { return k <= command_.parameters.size() ? command_.parameters[k - 1] : ""; }
  bool Literal(size_t k) const { return !DecidedAtRunTime(Value(k)); }

  std::string Label(size_t k, std::string_view name) const {
    return "parameter " + std::to_string(k) + " (" + std::string(name) + ") of \"" + std::string(spec_.name) + "\"";
  }

  void Error(std::string message) { problems_.Add(command_.pos, std::move(message)); }
  void Warn(std::string message) { warnings_.push_back({command_.pos, std::move(message)}); }

  // Lists every parameter name; when any parameter has "|" parts, the message also explains that
  // such a value must be written as a block value.
  std::string TooMany(size_t given, size_t taken) const {
    std::string names;
    for (const ParameterSpec& p : spec_.parameters) names += (names.empty() ? "" : ", ") + std::string(p.name);
    std::string message = "\"" + std::string(spec_.name) + "\" takes ";
    if (taken == 0) return message + "no parameters; " + std::to_string(given) + (given == 1 ? " is" : " are") + " given";
    message += std::to_string(taken) + (taken == 1 ? " parameter (" : " parameters (") + names + "); " +
               std::to_string(given) + " are given";
    // A "|" written inline always starts the next parameter.
    for (size_t k = 1; k <= taken; ++k)
      if (!spec_.parameters[k - 1].parts.empty())
        return message + " (a value with \"|\" inside, such as parameter " + std::to_string(k) + "'s " +
               std::string(spec_.parameters[k - 1].parts.front().name) +
               " after \"|\", is written as a block value: a line \"| value\" after the command)";
    return message;
  }

  // Checks only some commands do, instead of (true) or besides (false) the
  // parameter's own check.
  bool Custom(size_t k) {
    const std::string_view name = spec_.name;
    if (name == "Set Variable" && k == 1) return CheckPersistedName();
    if (name == "Web Media Block" && k == 2) return true;  // the builder writes the section's URLs
    // When parameter 5 is literally "2" or "3", parameter 2 is checked as a required whole number
    // with no range instead of its described kind.
    if (name == "Parse String" && k == 2 && Literal(5) && (Value(5) == "2" || Value(5) == "3")) {
      CheckValue(Label(2, "count"), K::Number, {}, false, false, false, Value(2));
      return true;
    }
    if (name == "Write Registry" && k == 7) return CheckRegistryType();
    if (name == "System Restore" && k == 5) {
      // Parameter 5 is then checked as required; when parameter 1 is not literally true it is not
      // checked at all.
      if (Literal(1) && IsTrue(Value(1))) CheckParameter(5, spec_.parameters[4], false);
      return true;
    }
    // Returns false afterwards, so parameter 1 still gets its own check besides this warning.
    if (spec_.family == CommandFamily::ControlFlow && k == 1 && spec_.parameters.size() == 4) WarnLiteralExists();
    return false;
  }

  void CheckParameter(size_t k, const ParameterSpec& p, bool optional) {
    std::string value = Value(k);
    const std::string label = Label(k, p.name);
    // "missing" when the line stops before parameter k, "empty" when it is written but blank;
    // optional and unused parameters may be either.
    if (value.empty()) {
      if (!optional && p.kind != K::Unused)
        Error(label + (k > command_.parameters.size() ? " is missing" : " is empty") + ": expected " +
              ExpectedOf(p));
      return;
    }
    if (p.kind == K::Variable) return CheckVariable(label, p, value);
    std::string first = value;
    std::vector<std::string> rest;
    // Example with two parts: "a|b|c|d" gives first "a" and rest {"b", "c|d"}, because the last
    // part takes everything after its bar; "a|b" gives rest {"b"} only.
    if (!p.parts.empty()) {
      size_t bar = value.find('|');
      first = value.substr(0, bar);
      for (size_t i = 0; i < p.parts.size() && bar != std::string::npos; ++i) {
        size_t next = value.find('|', bar + 1);
        rest.push_back(i + 1 == p.parts.size() ? value.substr(bar + 1)
                                               : value.substr(bar + 1, next == std::string::npos ? next : next - bar - 1));
        bar = next;
      }
    }
    // An unused parameter only warns about its first part; its parts are still checked below.
    if (p.kind == K::Unused) {
      if (!first.empty()) Warn(label + " is not read: " + Quoted(first) + " has no effect");
    } else if (p.kind == K::Password) {
      // Only a literal password warns, and only outside the Media family, where OpensAnAccount is
      // false.
      if (!DecidedAtRunTime(first) && OpensAnAccount())
        Warn(label + " is written into the setup in the clear: anyone with the setup can read it; give it when "
                     "the setup runs instead (a variable set from its command line or a dialog)");
    } else if (!(first.empty() && !rest.empty())) {
      CheckValue(label, p.kind, p.values, p.lenient, p.exactTrue, optional, first);
    }
    // Parts are checked as optional and never lenient, whatever the parameter's own flags are.
    for (size_t i = 0; i < rest.size(); ++i)
      if (!rest[i].empty())
        CheckValue(label + " after \"|\" (" + std::string(p.parts[i].name) + ")", p.parts[i].kind, p.parts[i].values,
                   false, false, true, rest[i]);
  }

  std::string ExpectedOf(const ParameterSpec& p) const {
    if (p.kind == K::Variable) return "the name of the variable";
    if (p.kind == K::Text || p.kind == K::Path || p.kind == K::Password || p.kind == K::CommaList)
      return "the " + std::string(p.name);
    return Expected(p.kind, p.values);
  }

  void CheckValue(const std::string& label, K kind, std::string_view values, bool lenient, bool exactTrue,
                  bool optional, const std::string& text) {
    if (text.empty()) {
      if (!optional) Error(label + " is empty: expected " + Expected(kind, values));
      return;
    }
    // Run-time values pass every kind, since only the run knows them.
    if (DecidedAtRunTime(text)) return;
    switch (kind) {
      case K::Number: {
        if (!ParseInt64(text)) {
          // A lenient number that is no number is only a warning, because the engine falls back to
          // its default.
          if (lenient) return Warn(label + " is " + Quoted(text) + ", not a number: the setup takes its default instead");
          return Error(label + " is " + Quoted(text) + ", not a number: expected " + Expected(kind, values));
        }
        if (!values.empty() && !IsAllowedValue(values, text)) OutOfList(label, kind, values, lenient, text);
        return;
      }
      case K::Boolean: {
        // Anything IsTrue accepts, or "FALSE" in any case, is a valid boolean; anything else is an
        // error, with a hint when a known synonym matches.
        if (!IsTrue(text) && !EqualsNoCase(text, "FALSE")) {
          std::string message = label + " is " + Quoted(text) + ", not TRUE or FALSE";
          if (auto hint = BooleanHint(text)) message += "; did you mean \"" + *hint + "\"?";
          return Error(message);
        }
        // With exactTrue, a text IsTrue accepts but that is not exactly "TRUE" (say "true") is
        // legal yet taken as FALSE, hence the warning.
        if (exactTrue && IsTrue(text) && text != "TRUE")
          Warn(label + " is " + Quoted(text) + ", which counts as FALSE here: only TRUE in capitals counts");
        return;
      }
      case K::Operator: {
        // Validity comes from the spec's value list, while the message always quotes the full
        // comparison list.
        if (IsAllowedValue(values, text)) return;
        std::string message = label + " is " + Quoted(text) + ", not a comparison: expected " + std::string(kComparisons);
        if (auto hint = ComparisonHint(text)) message += "; did you mean " + *hint + "?";
        return Error(message);
      }
      case K::Enumeration:
        if (!IsAllowedValue(values, text)) OutOfList(label, kind, values, lenient, text);
        return;
      default:
        return;
    }
  }

  void OutOfList(const std::string& label, K kind, std::string_view values, bool lenient, const std::string& text) {
    // The list counts as numeric when its first item begins with a digit: "0-4" is numeric,
    // "TRUE|BINARY" is not.
    bool numeric = !SplitValues(values).empty() && ParseInt64(SplitValues(values).front().substr(0, 1)).has_value();
    // A code the engine reads and replaces by its default is legal; a text where it
    // reads a number is not.
    if (lenient && (!numeric || ParseInt64(text))) {
      Warn(label + " is " + Quoted(text) + ", not " + Expected(kind, values) + ": the setup " +
           (kind == K::Number ? "keeps it within " + Rendered(values) : std::string("takes its default instead")));
      return;
    }
    // ", not a number" is added only when a numeric list is given a text that does not parse.
    std::string message = label + " is " + Quoted(text) + (numeric && !ParseInt64(text) ? ", not a number" : "") +
                          ": expected " + Expected(kind, values);
    if (auto hint = WordHint(values, text)) message += "; did you mean \"" + *hint + "\"?";
    Error(message);
  }

  void CheckVariable(const std::string& label, const ParameterSpec& p, const std::string& value) {
    // A value with '#' that counts as run-time is left alone; "$NAME$" without '#' goes on to the
    // name checks below.
    if (value.find('#') != std::string::npos && DecidedAtRunTime(value)) return;
    std::string name = value;
    // For AsWritten parameters "$X$" names a variable literally called "$X$", so a warning
    // replaces the name check; otherwise NameOrAsWritten supplies the name to test.
    if (value.size() >= 2 && value.front() == '$' && value.back() == '$') {
      if (p.naming == VariableNaming::AsWritten) {
        Warn(label + " names its variable as written: " + Quoted(value) + " is a variable called " + value +
             ", not " + value.substr(1, value.size() - 2) + "; write " + value.substr(1, value.size() - 2));
        return;
      }
      name = NameOrAsWritten(value);
    }
    if (!IsVariableName(name)) Error(label + " is " + Quoted(value) + ", not " + Expected(K::Variable, {}));
  }

  // "NAME", or "NAME$KUVO$KUVO$TRUE" for a value kept for maintenance runs.
  bool CheckPersistedName() {
    std::string value = Value(1);
    size_t marker = value.find(kPersistMarker);
    if (marker == std::string::npos) return false;
    std::string flag = value.substr(marker + kPersistMarker.size());
    const std::string label = Label(1, spec_.parameters[0].name);
    CheckVariable(label, spec_.parameters[0], value.substr(0, marker));
    if (flag != "TRUE" && flag != "FALSE")
      Warn(label + " keeps the value for maintenance runs only with " + std::string(kPersistMarker) +
           "TRUE written exactly; " + Quoted(flag) + " counts as FALSE");
    return true;
  }

  // Parameter 7 says what the data is when parameter 6 does not say "string".
  bool CheckRegistryType() {
    std::string type = Value(7);
    // Nothing to check when the type is empty or decided at run time, or when parameter 6 is
    // literally true.
    if (type.empty() || !Literal(7) || (Literal(6) && IsTrue(Value(6)))) return true;
    if (IsTrue(type) || EqualsNoCase(type, "FALSE")) return true;
    for (const char* word : {"INTEGER", "STRING", "EXPANDSTRING", "APPEND", "PREPEND", "BINARY"})
      if (EqualsNoCase(type, word)) return true;
    std::string message = Label(7, "type") + " is " + Quoted(type) +
                          ": expected TRUE or INTEGER (a number), FALSE or STRING (a string), EXPANDSTRING, APPEND, PREPEND or "
                          "BINARY";
    if (auto hint = WordHint("INTEGER|STRING|EXPANDSTRING|APPEND|PREPEND|BINARY", type)) message += "; did you mean \"" + *hint + "\"?";
    Error(message);
    return true;
  }

  // Comparison 5 tests whether the variable exists under the name as written.
  void WarnLiteralExists() {
    std::string variable = Value(1);
    if (Value(2) != "5" || variable.size() < 3 || variable.front() != '$' || variable.back() != '$') return;
    Warn(Label(1, "variable") + " is " + Quoted(variable) + ": comparison 5 tests the name as written, a variable " +
         "called " + variable + "; write " + variable.substr(1, variable.size() - 2));
  }

  // Operand A is a text for operation 11; B is read by 0-9 and 13; 13 and 14 need
  // no result.
  void CheckMathematics() {
    const std::vector<ParameterSpec>& p = spec_.parameters;
    CheckParameter(3, p[2], false);
    // The operation is known only when written literally as an integer; outside 0 to 15 no operand
    // is checked.
    std::optional<int64_t> op = Literal(3) ? ParseInt64(Value(3)) : std::nullopt;
    if (op && (*op < 0 || *op > 15)) return;
    if (!op || *op != 11) CheckParameter(1, p[0], false);
    bool readsB = !op || *op <= 9 || *op == 13;
    // With the operation unknown, B is checked but may be empty.
    if (readsB) CheckParameter(2, p[1], op.has_value() ? false : true);
    // ParseInt64 returning nothing never equals 0, so only a literal B that parses as zero warns,
    // and only for operations 3 and 4.
    if (op && (*op == 3 || *op == 4) && Literal(2) && ParseInt64(Value(2)) == 0)
      Warn(Label(2, "b") + " is 0: a division by zero gives an empty result");
    CheckParameter(4, p[3], op && (*op == 13 || *op == 14));
  }

  // True for every family except Media; used to decide whether a literal password warns.
  bool OpensAnAccount() const { return spec_.family != CommandFamily::Media; }

  const Command& command_;
  const CommandSpec& spec_;
  DiagnosticList& problems_;
  std::vector<Diagnostic>& warnings_;
};

}  // namespace

std::vector<Diagnostic> CheckParameters(const SetupSource& source, DiagnosticList& problems) {
  std::vector<Diagnostic> warnings;
  std::set<std::string> plugins;
  // Plug-in names are upper-cased so a command matches its plug-in in any letter case.
  for (const SourceText& plugin : source.pluginCommands) plugins.insert(ToUpper(plugin.text));
  for (const Command& command : source.commands) {
    // Once problems reports full, every remaining command is skipped.
    if (command.disabled || problems.full() || plugins.count(ToUpper(command.name))) continue;
    const CommandSpec* spec = FindCommandSpec(command.name);
    if (!spec || spec->anyParameters) continue;  // a plug-in, or no run-time action
    LineChecker(command, *spec, problems, warnings).Run();
  }
  return warnings;
}

}  // namespace qm::builder
