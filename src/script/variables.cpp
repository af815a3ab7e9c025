#include "script/variables.h"

#include "script/comma_text.h"

#include <algorithm>

namespace qm {

TVariableManager& Variables() {
  static TVariableManager store;
  return store;
}

void TVariableManager::Put(std::string_view name, std::string_view value) {
  if (name.empty()) return;
  std::lock_guard<std::mutex> guard(lock_);
  auto it = values_.find(name);
  if (it != values_.end())
    it->second.assign(value);  // the name keeps the case of its first assignment
  else
    values_.emplace(std::string(name), std::string(value));
}

std::string TVariableManager::Get(std::string_view name) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = values_.find(name);
  return it == values_.end() ? std::string() : it->second;
}

bool TVariableManager::Exists(std::string_view name) const {
  std::lock_guard<std::mutex> guard(lock_);
  return values_.count(name) != 0;
}

bool TVariableManager::Lookup(std::string_view name, std::string& value) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = values_.find(name);
  if (it == values_.end()) return false;
  value = it->second;
  return true;
}

void TVariableManager::Remove(std::string_view name) {
  std::lock_guard<std::mutex> guard(lock_);
  values_.erase(std::string(name));
}

void TVariableManager::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  values_.clear();
}

size_t TVariableManager::Count() const {
  std::lock_guard<std::mutex> guard(lock_);
  return values_.size();
}

std::string TVariableManager::Snapshot() const {
  std::vector<std::string> items;
  std::lock_guard<std::mutex> guard(lock_);
  items.reserve(values_.size() * 2);
  for (const auto& [name, value] : values_) {
    items.push_back(name);
    items.push_back(value);
  }
  return ToCommaText(items);
}

void TVariableManager::Restore(std::string_view commaText) {
  std::vector<std::string> items = FromCommaText(commaText);
  std::lock_guard<std::mutex> guard(lock_);
  values_.clear();
  for (size_t i = 0; i + 1 < items.size(); i += 2) {
    if (items[i].empty()) continue;
    values_.insert_or_assign(std::move(items[i]), std::move(items[i + 1]));
  }
}

// Expansion scans for "$", takes the text up to the next "$" as a name and, when a
// variable bears it, replaces the reference by the value and scans the inserted value
// again. Text before the scan position is final, so it moves to the output, and the
// text still to scan is kept reversed: taking from its front and putting a value in
// front of it are then appends and truncations at the back, and an expansion costs
// time in proportion to what it produces.
//
// Inserted regions are tracked as a stack of "remaining length at which the region
// ends", so the nesting depth of a reference is known: a value that (through other
// values) contains its own reference stops at kMaxExpansionDepth instead of growing
// for ever.
std::string TVariableManager::ExpandImpl(std::string_view text, bool quoted, int& substitutions) const {
  if (text.find('$') == std::string_view::npos) return std::string(text);
  std::string out;
  std::string rest(text.rbegin(), text.rend());  // reversed: the next character is rest.back()
  std::vector<size_t> regionEnds;                // innermost last
  std::string value;
  auto moveToOut = [&](size_t keep) {  // moves all of rest above index keep to the output
    out.append(rest.rbegin(), rest.rend() - static_cast<std::ptrdiff_t>(keep));
    rest.resize(keep);
  };
  for (;;) {
    size_t a = rest.rfind('$');
    if (a == std::string::npos || a == 0) break;
    moveToOut(a + 1);  // rest.back() is now the opening "$"
    size_t b = rest.rfind('$', a - 1);
    if (b == std::string::npos) break;  // no closing "$": nothing more can expand
    while (!regionEnds.empty() && regionEnds.back() >= a + 1) regionEnds.pop_back();
    std::string name(rest.rbegin() + 1, rest.rend() - static_cast<std::ptrdiff_t>(b) - 1);
    bool allowed = static_cast<int>(regionEnds.size()) < kMaxExpansionDepth &&
                   substitutions < kMaxSubstitutions;
    if (!allowed || name.empty() || !Lookup(name, value) ||
        out.size() + b + value.size() > kMaxExpandedLength) {
      moveToOut(b + 1);  // the closing "$" may open the next reference
      continue;
    }
    rest.resize(b);  // drop the reference
    ++substitutions;
    if (quoted) {
      // The value is expanded on its own and then quoted as a whole, and the scan goes
      // on after it: rescanning inside the quotes would let a nested reference insert
      // a second quoted text into the first and so end the string early.
      out.push_back('"');
      for (char c : ExpandImpl(value, false, substitutions)) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
      }
      out.push_back('"');
      continue;
    }
    for (size_t& end : regionEnds) end = std::min(end, b);
    regionEnds.push_back(b);
    rest.append(value.rbegin(), value.rend());
  }
  moveToOut(0);
  return out;
}

std::string TVariableManager::Expand(std::string_view text) const {
  int substitutions = 0;
  return ExpandImpl(text, false, substitutions);
}

std::string TVariableManager::ExpandQuoted(std::string_view text) const {
  int substitutions = 0;  // one budget for the text and the values quoted into it
  return ExpandImpl(text, true, substitutions);
}

std::string TVariableManager::ExpandPath(std::string_view text) const {
  return FoldBackslashes(Expand(text));
}

bool TVariableManager::IsProtected(std::string_view upperName, std::string_view sourceTag) const {
  if (!silent_ || sourceTag == tag::kCommandLine) return false;
  for (const Assignment& assignment : commandLine_)
    if (EqualsNoCase(assignment.first, upperName)) return true;
  return false;
}

static bool IsOwnReference(std::string_view name, std::string_view value) {
  return value.size() == name.size() + 2 && value.front() == '$' && value.back() == '$' &&
         EqualsNoCase(value.substr(1, name.size()), name);
}

void TVariableManager::DefineVariable(std::string_view name, std::string_view value,
                                      std::string_view sourceTag) {
  if (name.empty()) return;
  if (IsOwnReference(name, value)) value = {};
  if (Exists(name))
    SetVariable(name, value, sourceTag);
  else
    Put(name, value);
}

void TVariableManager::SetVariable(std::string_view name, std::string_view value,
                                   std::string_view sourceTag) {
  if (name.empty()) return;
  std::string upper;
  if (silent_) {
    upper = ToUpper(name);
    if (IsProtected(upper, sourceTag)) return;
    name = upper;
  }
  if (!Exists(name)) {
    DefineVariable(name, value, sourceTag);
    return;
  }
  Put(name, IsOwnReference(name, value) ? std::string_view() : value);
}

void TVariableManager::RemoveVariable(std::string_view name) {
  if (!name.empty()) Remove(name);
}

void TVariableManager::SetCommandLineAssignments(std::vector<Assignment> assignments) {
  commandLine_ = std::move(assignments);
}

void TVariableManager::ApplyCommandLineAssignments() {
  for (const Assignment& assignment : commandLine_) {
    std::string name = ToUpper(assignment.first);
    if (Exists(name))
      SetVariable(name, assignment.second, tag::kCommandLine);
    else
      DefineVariable(name, assignment.second, tag::kCommandLine);
  }
}

bool IsTrue(std::string_view text) { return EqualsNoCase(text, "TRUE") || text == "-1"; }

const char* BoolText(bool flag) { return flag ? "TRUE" : "FALSE"; }

std::string StripName(std::string_view text) {
  if (text.size() < 2 || text.front() != '$') return {};
  size_t next = text.find('$', 1);
  if (next != text.size() - 1) return {};
  return std::string(text.substr(1, text.size() - 2));
}

std::string NameOrAsWritten(std::string_view text) {
  std::string name = StripName(text);
  return name.empty() ? std::string(text) : name;
}

std::string NewlinesToBreaks(std::string_view text) { return ReplaceAllNoCase(text, "$NEWLINE$", "\r\n"); }
std::string BreaksToNewlines(std::string_view text) { return ReplaceAll(text, "\r\n", "$NEWLINE$"); }

}  // namespace qm
