// The variables whose values are secrets (passwords and the like): named by the
// setup source (the compiler variable SECRETS, names separated by commas,
// semicolons or blanks) and every variable a password field of a dialog is bound
// to. Their values never go into a file, a log or the trace: whoever writes
// variables or values derived from them out asks here first.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "script/text.h"

namespace qm {

class TVariableManager;

class SecretVariables {
 public:
  void Add(std::string_view name);
  // Adds every name of a list such as "DBPASS, SERVICEPASS".
  void AddList(std::string_view names);
  bool Contains(std::string_view name) const;
  std::vector<std::string> Names() const;
  void Clear();

  // Whether a text, as written (raw) and as expanded, carries a secret: the raw
  // text names a secret variable ("$NAME$"), or the expanded text holds the
  // non-empty value of one (a reference through another variable).
  bool Reveals(const TVariableManager& vars, std::string_view raw, std::string_view expanded) const;

 private:
  mutable std::mutex lock_;
  std::unordered_set<std::string, NoCaseHash, NoCaseEqual> names_;
};

// The secrets of this process.
SecretVariables& Secrets();

}  // namespace qm
