/*
 * Keeps the process-wide set of secret variable names, upper-cased and matched ignoring ASCII
 * case, behind one mutex so any thread may add or query. Reveals works on a snapshot taken by
 * Names, so the lock is released before variable values are read.
 */
#include "script/secret_variables.h"

#include "script/variables.h"

namespace qm {

SecretVariables& Secrets() {
  static SecretVariables secrets;
  return secrets;
}

void SecretVariables::Add(std::string_view name) {
  std::string plain = NameOrAsWritten(name);
  // A name that reduces to empty is dropped.
  if (plain.empty()) return;
  std::lock_guard<std::mutex> guard(lock_);
  names_.insert(ToUpper(plain));
}

void SecretVariables::AddList(std::string_view names) {
  size_t at = 0;
  while (at < names.size()) {
    // Any comma, semicolon, space or tab separates names. A run of separators yields empty pieces,
    // which are skipped, so "A,, B" adds A and B.
    size_t end = names.find_first_of(",; \t", at);
    if (end == std::string_view::npos) end = names.size();
    if (end > at) Add(names.substr(at, end - at));
    at = end + 1;
  }
}

bool SecretVariables::Contains(std::string_view name) const {
  std::lock_guard<std::mutex> guard(lock_);
  return names_.count(name) != 0;
}

std::vector<std::string> SecretVariables::Names() const {
  std::lock_guard<std::mutex> guard(lock_);
  return {names_.begin(), names_.end()};
}

void SecretVariables::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  names_.clear();
}

bool SecretVariables::Reveals(const TVariableManager& vars, std::string_view raw, std::string_view expanded) const {
  for (const std::string& name : Names()) {
    if (FindNoCase(raw, "$" + name + "$") != std::string_view::npos) return true;
    std::string value = vars.Get(name);
    // An empty value is skipped because it would be found in every text.
    if (!value.empty() && expanded.find(value) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace qm
