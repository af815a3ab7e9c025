// Colours as designs write them: a name ("clBtnFace", "clRed"), a hexadecimal
// value ("$00C0C0C0") or a decimal integer. A value with the top byte 0xFF is
// a system colour whose index is the low byte; 0x1FFFFFFF is "no colour" and
// 0x20000000 "the default".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qm::ui {

inline constexpr std::uint32_t kSystemColorFlag = 0xFF000000u;
inline constexpr std::uint32_t kColorNone = 0x1FFFFFFFu;
inline constexpr std::uint32_t kColorDefault = 0x20000000u;

// None when the text is no colour.
std::optional<std::uint32_t> ParseColor(std::string_view text);

// The property editor's text of a colour: its name when it has one, else "$"
// and eight hexadecimal digits.
std::string ColorText(std::uint32_t color);

inline bool IsSystemColor(std::uint32_t color) { return (color & 0xFF000000u) == kSystemColorFlag; }

}  // namespace qm::ui
