// Compiler variables: build-time values that a parameter uses as #NAME#. They
// come from the source's [variables] and from the builder's -D options, which
// override them, so that one source builds variants (a trial and a full edition,
// a nightly build) without being edited.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builder/setup_source.h"

namespace qm::builder {

// What keeps name and value from being a compiler variable, or nothing.
std::optional<std::string> CompilerVariableProblem(std::string_view name, std::string_view value);

struct Define {
  std::string name;
  std::string value;
};

// A define as written on the command line: "NAME=VALUE", or "NAME" alone, which
// sets NAME to TRUE (the engine reads compiler flags as TRUE or not). Fills
// problem and returns nothing when the text cannot be a compiler variable.
std::optional<Define> ParseDefine(std::string_view text, std::string& problem);

// Gives each define's value to the source's variable of that name (names ignore
// letter case) or, when the source has none, adds the variable after the
// source's own. A later define of a name wins over an earlier one.
void ApplyDefines(SetupSource& source, const std::vector<Define>& defines);

}  // namespace qm::builder
