// The conventions every command family follows: how a command reads its parameters
// (as written, expanded, path-expanded, boolean), how it names and writes its target
// variables, and the source tag of its assignments ("<command> Action").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "script/interpreter.h"

namespace qm {

class CommandContext {
 public:
  explicit CommandContext(Interpreter& interpreter);

  Interpreter& In() { return in_; }
  TVariableManager& Vars() { return in_.Vars(); }
  const std::string& Name() const { return in_.CurrentName(); }
  const std::string& Tag() const { return tag_; }

  // Parameter k (1-based) as written; empty when the block has no such line.
  std::string Raw(size_t k) const;
  // Parameter k with variable references expanded.
  std::string Expanded(size_t k) const;
  // Parameter k expanded, then expanded again with doubled backslashes folded (a UNC
  // prefix keeps its two).
  std::string PathExpanded(size_t k) const;
  // Parameter k translated (when a translation is active, the text stored under the
  // command's GUID and textNumber), then expanded.
  std::string Translated(size_t k, int textNumber) const;
  // Parameter k as a boolean: "TRUE" in any case or exactly "-1".
  bool Bool(size_t k) const;
  // Parameter k as written, read as a decimal 64-bit integer; a text that is not
  // one is a run-time error (ScriptError).
  int64_t Integer(size_t k) const;

  // The variable a parameter names: stripped of enclosing "$" signs, or as written.
  // A variable that does not exist is created first, upper-cased and empty.
  std::string TargetStripped(size_t k);
  std::string TargetAsWritten(size_t k);
  // Creates the variable (upper-cased, empty) when it does not exist; returns the name.
  std::string EnsureVariable(std::string name);

  // Assigns with this command's source tag.
  void Set(std::string_view name, std::string_view value);
  // A failure the command reports and survives: its text goes to LASTERROR.
  void ReportFailure(std::string_view text) { Set("LASTERROR", text); }
  std::string Get(std::string_view name) const { return in_.Vars().Get(name); }

 private:
  Interpreter& in_;
  std::string tag_;
};

// The two halves of a parameter written as "left|right", split at the first "|";
// without one the right half is empty.
struct BarSplit {
  std::string left;
  std::string right;
};
BarSplit SplitAtBar(std::string_view text);

// Path normalisation: expand, then fold every doubled backslash (left to right,
// without overlap), keeping a leading UNC pair.
std::string NormalisePath(const TVariableManager& vars, std::string_view text);

}  // namespace qm
