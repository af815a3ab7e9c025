/*
 * Converts between colour texts and 32-bit colour values through one table of names. ParseColor
 * tries the names first, then a "$" hexadecimal form, then a decimal integer. ColorText goes the
 * other way: it prefers a name and falls back to eight hexadecimal digits. Red sits in the low
 * byte, as clRed = 0x0000FF shows.
 */
#include "ui/model/colors.h"

#include <cstdio>

#include "script/text.h"

namespace qm::ui {

namespace {

struct NamedColor {
  std::string_view name;
  std::uint32_t value;
};

// System(15), clBtnFace, is 0xFF00000F.
constexpr std::uint32_t System(std::uint32_t index) { return kSystemColorFlag | index; }

// Index 25 has no name here, so System(25) prints as "$FF000019".
constexpr NamedColor kColors[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clLtGray", 0xC0C0C0},
    {"clDkGray", 0x808080},
    {"clNone", kColorNone},
    {"clDefault", kColorDefault},
    {"clScrollBar", System(0)},
    {"clBackground", System(1)},
    {"clActiveCaption", System(2)},
    {"clInactiveCaption", System(3)},
    {"clMenu", System(4)},
    {"clWindow", System(5)},
    {"clWindowFrame", System(6)},
    {"clMenuText", System(7)},
    {"clWindowText", System(8)},
    {"clCaptionText", System(9)},
    {"clActiveBorder", System(10)},
    {"clInactiveBorder", System(11)},
    {"clAppWorkSpace", System(12)},
    {"clHighlight", System(13)},
    {"clHighlightText", System(14)},
    {"clBtnFace", System(15)},
    {"clBtnShadow", System(16)},
    {"clGrayText", System(17)},
    {"clBtnText", System(18)},
    {"clInactiveCaptionText", System(19)},
    {"clBtnHighlight", System(20)},
    {"cl3DDkShadow", System(21)},
    {"cl3DLight", System(22)},
    {"clInfoText", System(23)},
    {"clInfoBk", System(24)},
    {"clHotLight", System(26)},
    {"clGradientActiveCaption", System(27)},
    {"clGradientInactiveCaption", System(28)},
    {"clMenuHighlight", System(29)},
    {"clMenuBar", System(30)},
};

}  // namespace

std::optional<std::uint32_t> ParseColor(std::string_view text) {
  for (const NamedColor& color : kColors)
    if (EqualsNoCase(color.name, text)) return color.value;
  // The hexadecimal form takes one to eight digits after "$" (size 2 to 9). "$" alone or nine
  // digits falls through to the decimal parse.
  if (text.size() > 1 && text[0] == '$' && text.size() <= 9) {
    std::uint32_t value = 0;
    for (char c : text.substr(1)) {
      int digit = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
      if (digit < 0) return std::nullopt;
      // With at most eight digits the value fits 32 bits without overflow; "$00C0C0C0" gives
      // 0xC0C0C0.
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
  }
  if (auto number = ParseInt64(text)) {
    // Negative numbers down to INT32_MIN are accepted and keep their bit pattern, so -16777201
    // becomes 0xFF00000F, clBtnFace.
    if (*number < INT32_MIN || *number > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(*number);
  }
  return std::nullopt;
}

std::string ColorText(std::uint32_t color) {
  // The first name of a value wins (clSilver before clLtGray), as in the
  // form library's colour editor.
  for (const NamedColor& named : kColors)
    if (named.value == color) return std::string(named.name);
  char buffer[16];
  // %08X pads to eight digits; the buffer holds "$", the eight digits and the terminator.
  std::snprintf(buffer, sizeof buffer, "$%08X", static_cast<unsigned>(color));
  return buffer;
}

}  // namespace qm::ui
