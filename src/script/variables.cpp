#include "script/variables.h"

#include "script/comma_text.h"

namespace qm {

TVariableManager& Variables() {
  static TVariableManager store;
  return store;
}

void TVariableManager::Put(std::string_view name, std::string_view value) {
  if (name.empty()) return;
  std::lock_guard<std::mutex> guard(lock_);
  auto it = values_.find(std::string(name));
  if (it != values_.end())
    it->second.assign(value);  // the name keeps the case of its first assignment
  else
    values_.emplace(std::string(name), std::string(value));
}

std::string TVariableManager::Get(std::string_view name) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = values_.find(std::string(name));
  return it == values_.end() ? std::string() : it->second;
}

bool TVariableManager::Exists(std::string_view name) const {
  std::lock_guard<std::mutex> guard(lock_);
  return values_.count(std::string(name)) != 0;
}

bool TVariableManager::Lookup(std::string_view name, std::string& value) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = values_.find(std::string(name));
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
// again. Inserted regions are tracked as a stack of end offsets so that the nesting
// depth of a reference is known: a value that (through other values) contains its
// own reference stops at kMaxExpansionDepth instead of growing for ever.
std::string TVariableManager::ExpandImpl(std::string_view text, bool quoted) const {
  if (text.find('$') == std::string_view::npos) return std::string(text);
  std::string result(text);
  std::vector<size_t> regionEnds;  // innermost last
  int substitutions = 0;
  size_t p = 0;
  std::string value;
  for (;;) {
    size_t a = result.find('$', p);
    if (a == std::string::npos) break;
    size_t b = result.find('$', a + 1);
    if (b == std::string::npos) break;  // no closing "$": nothing more can expand
    while (!regionEnds.empty() && regionEnds.back() <= a) regionEnds.pop_back();
    std::string_view name(result.data() + a + 1, b - a - 1);
    bool tooDeep = static_cast<int>(regionEnds.size()) >= kMaxExpansionDepth ||
                   substitutions >= kMaxSubstitutions;
    if (tooDeep || name.empty() || !Lookup(name, value)) {
      p = b;
      continue;
    }
    std::string inserted;
    if (quoted) {
      // The value is expanded on its own and then quoted as a whole, and the scan goes
      // on after it: rescanning inside the quotes would let a nested reference insert
      // a second quoted text into the first and so end the string early.
      value = ExpandImpl(value, false);
      inserted.reserve(value.size() + 2);
      inserted.push_back('"');
      for (char c : value) {
        if (c == '"') inserted.push_back('"');
        inserted.push_back(c);
      }
      inserted.push_back('"');
    } else {
      inserted = std::move(value);
    }
    size_t oldLength = b - a + 1;
    if (result.size() - oldLength + inserted.size() > kMaxExpandedLength) {
      p = b;
      continue;
    }
    result.replace(a, oldLength, inserted);
    size_t newEnd = a + inserted.size();
    for (size_t& end : regionEnds) end = end > b ? end - oldLength + inserted.size() : newEnd;
    ++substitutions;
    if (quoted) {
      p = newEnd;
      continue;
    }
    regionEnds.push_back(newEnd);
    p = a;
  }
  return result;
}

std::string TVariableManager::Expand(std::string_view text) const { return ExpandImpl(text, false); }
std::string TVariableManager::ExpandQuoted(std::string_view text) const { return ExpandImpl(text, true); }

std::string TVariableManager::ExpandPath(std::string_view text) const {
  std::string expanded = Expand(text);
  bool unc = expanded.rfind("\\\\", 0) == 0;
  std::string out = ReplaceAll(expanded, "\\\\", "\\");
  if (unc) out.insert(0, 1, '\\');
  return out;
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

std::string NewlinesToBreaks(std::string_view text) { return ReplaceAllNoCase(text, "$NEWLINE$", "\r\n"); }
std::string BreaksToNewlines(std::string_view text) { return ReplaceAll(text, "\r\n", "$NEWLINE$"); }

}  // namespace qm
