// The loop head's values derived from variables, the clock and the machine: each is
// computed again only when one of its inputs changed, so a command that needs none
// of them costs no registry, shell or file-system call. A new derived value names
// its input variables in a VariableInputs and keeps its result variable with a
// KeptVariable.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "script/variables.h"

namespace qm {

// A few input variables: Changed() tells whether any of them was written, created
// or removed since it last said so (the first call always says so).
class VariableInputs {
 public:
  VariableInputs(TVariableManager& store, std::initializer_list<std::string_view> names);
  bool Changed();
  // The next Changed() says so whatever happened.
  void Forget() { fresh_ = true; }

 private:
  TVariableManager& store_;
  std::vector<std::string> names_;
  std::vector<uint64_t> stamps_;
  bool fresh_ = true;
};

// A variable the engine keeps at a value it computes (DATE, ENGINECACHE, ABORT, ...).
// Keep writes it only when writing could change the store: the value differs from
// the one written last, someone else wrote the variable since, or silent mode (which
// protects command-line values) changed since.
class KeptVariable {
 public:
  enum class Rule { Define, Set };  // assignment rule A or B
  KeptVariable(TVariableManager& store, std::string name, Rule rule = Rule::Define);
  void Keep(std::string_view value, std::string_view sourceTag);
  // The next Keep writes whatever happened.
  void Forget() { written_ = false; }

 private:
  TVariableManager& store_;
  std::string name_;
  Rule rule_;
  std::string value_;
  uint64_t stamp_ = 0;
  bool silent_ = false;
  bool written_ = false;
};

}  // namespace qm
