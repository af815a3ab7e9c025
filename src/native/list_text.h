// Lists kept in one text value, "a, b, c": an INI entry or an environment value
// that several products add to.
#pragma once

#include <optional>
#include <string>

namespace qm::native {

// The list without its first entry equal to value (letter case ignored), with
// the separator beside it: "a, b, c" less "b" is "a, c", less "c" is "a, b", and
// "a" less "a" is "". Only whole entries count: "ab, b" less "b" is "ab".
// Nothing when no entry equals value.
std::optional<std::string> RemoveListEntry(const std::string& list, const std::string& value);

}  // namespace qm::native
