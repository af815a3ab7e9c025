// The names of the commands the engine runs itself, and the near-miss suggestion
// given for a name it does not know.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qm::builder {

// Every built-in command name, including those that do nothing at run time
// ("Comment", "Label", ...). Names are compared case-sensitively, as the engine does.
std::span<const std::string_view> BuiltInCommandNames();
bool IsBuiltInCommand(std::string_view name);

// The candidate closest to name when it is close enough to be a likely typo
// (letter case, a few characters off); nothing otherwise.
std::optional<std::string> SuggestName(std::string_view name, std::span<const std::string> candidates);

}  // namespace qm::builder
