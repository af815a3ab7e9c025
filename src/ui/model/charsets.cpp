/*
 * Looks up GDI character sets in one fixed table, either by name ignoring case or by numeric
 * value, and returns the first matching entry or none. CharsetOverride folds doubled backslashes
 * in the expanded setting before the name lookup.
 */
#include "ui/model/charsets.h"

#include "script/text.h"

namespace qm::ui {

namespace {

// Each value appears only once, so CharsetByValue maps a value back to a single name.
constexpr Charset kCharsets[] = {
    {"ANSI_CHARSET", 0},          {"DEFAULT_CHARSET", 1},      {"SYMBOL_CHARSET", 2},    {"MAC_CHARSET", 77},
    {"SHIFTJIS_CHARSET", 128},    {"HANGEUL_CHARSET", 129},    {"JOHAB_CHARSET", 130},   {"GB2312_CHARSET", 134},
    {"CHINESEBIG5_CHARSET", 136}, {"GREEK_CHARSET", 161},      {"TURKISH_CHARSET", 162}, {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177},      {"ARABIC_CHARSET", 178},     {"BALTIC_CHARSET", 186},  {"RUSSIAN_CHARSET", 204},
    {"THAI_CHARSET", 222},        {"EASTEUROPE_CHARSET", 238}, {"OEM_CHARSET", 255},
};

}  // namespace

std::optional<Charset> CharsetByName(std::string_view name) {
  for (const Charset& charset : kCharsets)
    if (EqualsNoCase(charset.name, name)) return charset;
  return std::nullopt;
}

std::optional<Charset> CharsetByValue(int value) {
  for (const Charset& charset : kCharsets)
    if (charset.value == value) return charset;
  return std::nullopt;
}

std::optional<Charset> CharsetOverride(std::string_view expandedValue) {
  return CharsetByName(FoldBackslashes(expandedValue));
}

}  // namespace qm::ui
