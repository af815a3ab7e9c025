#include "script/variables.h"

#include "script/comma_text.h"
#include "script/trace_log.h"

#include <algorithm>
#include <unordered_set>

namespace qm {

TVariableManager& Variables() {
  static TVariableManager store;
  return store;
}

void TVariableManager::Stamped(Entry& entry) {
  entry.stamp = ++stampCounter_;
  if (entry.watched) watchedGeneration_.fetch_add(1, std::memory_order_acq_rel);
}

void TVariableManager::Put(std::string_view name, std::string_view value) {
  if (name.empty()) return;
  std::lock_guard<std::mutex> guard(lock_);
  auto it = values_.find(name);
  if (it != values_.end()) {
    it->second.value.assign(value);  // the name keeps the case of its first assignment
  } else {
    it = values_.emplace(std::string(name), Entry{std::string(value)}).first;
    it->second.watched = watched_.count(name) != 0;
  }
  Stamped(it->second);
}

std::string TVariableManager::Get(std::string_view name) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = values_.find(name);
  return it == values_.end() ? std::string() : it->second.value;
}

bool TVariableManager::Exists(std::string_view name) const {
  std::lock_guard<std::mutex> guard(lock_);
  return values_.count(name) != 0;
}

bool TVariableManager::Lookup(std::string_view name, std::string& value) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = values_.find(name);
  if (it == values_.end()) return false;
  value = it->second.value;
  return true;
}

uint64_t TVariableManager::Stamp(std::string_view name) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = values_.find(name);
  return it == values_.end() ? 0 : it->second.stamp;
}

void TVariableManager::Watch(std::string_view name) {
  std::lock_guard<std::mutex> guard(lock_);
  watched_.emplace(std::string(name), true);
  auto it = values_.find(name);
  if (it != values_.end()) it->second.watched = true;
  watchedGeneration_.fetch_add(1, std::memory_order_acq_rel);
}

void TVariableManager::Remove(std::string_view name) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = values_.find(name);
  if (it == values_.end()) return;
  if (it->second.watched) watchedGeneration_.fetch_add(1, std::memory_order_acq_rel);
  values_.erase(it);
}

void TVariableManager::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  values_.clear();
  reportedCuts_.clear();
  watchedGeneration_.fetch_add(1, std::memory_order_acq_rel);
}

size_t TVariableManager::Count() const {
  std::lock_guard<std::mutex> guard(lock_);
  return values_.size();
}

std::string TVariableManager::Snapshot() const {
  std::vector<std::string> items;
  std::lock_guard<std::mutex> guard(lock_);
  items.reserve(values_.size() * 2);
  for (const auto& [name, entry] : values_) {
    items.push_back(name);
    items.push_back(entry.value);
  }
  return ToCommaText(items);
}

void TVariableManager::Restore(std::string_view commaText) {
  std::vector<std::string> items = FromCommaText(commaText);
  std::lock_guard<std::mutex> guard(lock_);
  values_.clear();
  for (size_t i = 0; i + 1 < items.size(); i += 2) {
    if (items[i].empty()) continue;
    Entry& entry = values_.insert_or_assign(std::move(items[i]), Entry{std::move(items[i + 1])}).first->second;
    entry.stamp = ++stampCounter_;
  }
  for (auto& [name, entry] : values_) entry.watched = watched_.count(name) != 0;
  watchedGeneration_.fetch_add(1, std::memory_order_acq_rel);
}

void TVariableManager::ReportCut(std::string_view name, const char* why) const {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!reportedCuts_.emplace(std::string(name), true).second) return;
  }
  // The name only: values may be secrets.
  Trace().Write(std::string("      <") + why + ">" + std::string(name) + "</" + why + ">");
}

// Expansion scans for "$", takes the text up to the next "$" as a name and, when a
// variable bears it, replaces the reference by the value and scans the inserted value
// again. Text before the scan position is final, so it moves to the output, and the
// text still to scan is kept reversed: taking from its front and putting a value in
// front of it are then appends and truncations at the back, and an expansion costs
// time in proportion to what it produces.
//
// Inserted regions are tracked as a stack of "remaining length at which the region
// ends" with the name whose value they hold, so the names a reference lies inside
// are known: a reference to one of them is a cycle and stays as written. Nothing
// else limits how deep or how many references expand, but the size of the output
// and the text inserted on the way.
struct TVariableManager::ExpandState {
  size_t inserted = 0;
  // Names whose value is being scanned (innermost last), across quoted values too;
  // a name is there at most once, as a second time would be a cycle.
  std::vector<std::string> active;
  std::unordered_set<std::string, NoCaseHash, NoCaseEqual> activeSet;
  bool IsActive(const std::string& name) const { return !active.empty() && activeSet.count(name) != 0; }
  void Push(std::string name) {
    activeSet.insert(name);
    active.push_back(std::move(name));
  }
  void Pop() {
    activeSet.erase(active.back());
    active.pop_back();
  }
};

std::string TVariableManager::ExpandImpl(std::string_view text, bool quoted, ExpandState& state) const {
  if (text.find('$') == std::string_view::npos) return std::string(text);
  std::string out;
  std::string rest(text.rbegin(), text.rend());  // reversed: the next character is rest.back()
  std::vector<size_t> regionEnds;                // innermost last, parallel to the names it pushed
  const size_t outerActive = state.active.size();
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
    while (!regionEnds.empty() && regionEnds.back() >= a + 1) {
      regionEnds.pop_back();
      state.Pop();
    }
    std::string name(rest.rbegin() + 1, rest.rend() - static_cast<std::ptrdiff_t>(b) - 1);
    bool expand = !name.empty() && Lookup(name, value);
    if (expand && state.IsActive(name)) {
      ReportCut(name, "CyclicVariable");
      expand = false;
    }
    if (expand && (out.size() + b + value.size() > kMaxExpandedLength ||
                   state.inserted + value.size() > kMaxInsertedText)) {
      ReportCut(name, "ExpansionTooLong");
      expand = false;
    }
    if (!expand) {
      moveToOut(b + 1);  // the closing "$" may open the next reference
      continue;
    }
    rest.resize(b);  // drop the reference
    state.inserted += value.size();
    if (quoted) {
      // The value is expanded on its own and then quoted as a whole, and the scan goes
      // on after it: rescanning inside the quotes would let a nested reference insert
      // a second quoted text into the first and so end the string early.
      state.Push(name);
      std::string expanded = ExpandImpl(value, false, state);
      state.Pop();
      out.push_back('"');
      for (char c : expanded) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
      }
      out.push_back('"');
      continue;
    }
    for (size_t& end : regionEnds) end = std::min(end, b);
    regionEnds.push_back(b);
    state.Push(std::move(name));
    rest.append(value.rbegin(), value.rend());
  }
  moveToOut(0);
  while (state.active.size() > outerActive) state.Pop();
  return out;
}

std::string TVariableManager::Expand(std::string_view text) const {
  ExpandState state;
  return ExpandImpl(text, false, state);
}

std::string TVariableManager::ExpandQuoted(std::string_view text) const {
  ExpandState state;  // one budget for the text and the values quoted into it
  return ExpandImpl(text, true, state);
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
