/*
 * Tracks changes for the loop head's derived values. VariableInputs compares the stamps it saved
 * for named variables with the store's current stamps, and KeptVariable leaves out writes that
 * could not change the store; both call Watch on their names when constructed.
 */
#include "script/derived_values.h"

namespace qm {

VariableInputs::VariableInputs(TVariableManager& store, std::initializer_list<std::string_view> names)
    : store_(store) {
  for (std::string_view name : names) {
    names_.emplace_back(name);
    store_.Watch(name);
  }
  stamps_.assign(names_.size(), 0);
}

bool VariableInputs::Changed() {
  // fresh_ makes the first call, and the first one after Forget, report a change even when no
  // stamp moved.
  bool changed = fresh_;
  fresh_ = false;
  for (size_t i = 0; i < names_.size(); ++i) {
    uint64_t stamp = store_.Stamp(names_[i]);
    if (stamp != stamps_[i]) {
      stamps_[i] = stamp;
      changed = true;
    }
  }
  return changed;
}

KeptVariable::KeptVariable(TVariableManager& store, std::string name, Rule rule)
    : store_(store), name_(std::move(name)), rule_(rule) {
  store_.Watch(name_);
}

void KeptVariable::Keep(std::string_view value, std::string_view sourceTag) {
  // The write is skipped only when all four still match; a changed stamp means another writer
  // touched the variable, so the kept value is written back.
  if (written_ && value == value_ && store_.Silent() == silent_ && store_.Stamp(name_) == stamp_) return;
  if (rule_ == Rule::Define)
    store_.DefineVariable(name_, value, sourceTag);
  else
    store_.SetVariable(name_, value, sourceTag);
  value_.assign(value);
  silent_ = store_.Silent();
  stamp_ = store_.Stamp(name_);
  written_ = true;
}

}  // namespace qm
