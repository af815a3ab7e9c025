// Path text helpers of the wizard pages (backslash paths, 8-bit text).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qm::ui {

// Resolves "." and ".." segments of a path below base (base ends with a
// backslash; relative uses "\" or "/"). None when the result would leave base
// or relative is absolute (a drive, a root or a UNC name).
std::optional<std::string> ResolveInside(std::string_view base, std::string_view relative);

}  // namespace qm::ui
