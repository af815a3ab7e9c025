// The variables a setup's dialogs write: each control names its variable in its
// Hint, and what the user enters there is written back to that variable.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qm::builder {

// The Hint of every control of the designs. A design that cannot be read adds
// nothing (the setup reports it when it loads the design).
std::vector<std::string> DialogBindings(const std::vector<std::filesystem::path>& designs);

}  // namespace qm::builder
