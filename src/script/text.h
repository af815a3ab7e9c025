// Small helpers for 8-bit ANSI text. Letter case is folded for ASCII letters only,
// as the engine does everywhere it compares names, GUIDs and switches.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

char FoldAscii(char c);
std::string ToUpper(std::string_view text);
std::string ToLower(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
// Position of the first occurrence of needle in text at or after from, ignoring
// ASCII case; npos when absent.
size_t FindNoCase(std::string_view text, std::string_view needle, size_t from = 0);
// Replaces every occurrence of what (ignoring ASCII case) by with, left to right.
std::string ReplaceAllNoCase(std::string_view text, std::string_view what, std::string_view with);
std::string ReplaceAll(std::string_view text, std::string_view what, std::string_view with);

// Splits text into lines; a line ends at CR LF, LF or a lone CR. A final line
// without a line end is included when it is non-empty.
std::vector<std::string> SplitLines(std::string_view text);

// Strict decimal integers: optional sign, digits, nothing else. Empty optional when
// the text is not a number or does not fit.
std::optional<int32_t> ParseInt32(std::string_view text);
std::optional<int64_t> ParseInt64(std::string_view text);
// The value of a hexadecimal digit (either letter case), -1 for any other character.
int HexDigitValue(char c);

// Folder helpers on backslash paths.
// Folds every doubled backslash into one, left to right, keeping a leading UNC pair.
std::string FoldBackslashes(std::string_view path);
std::string WithTrailingBackslash(std::string_view folder);
std::string WithoutTrailingBackslash(std::string_view folder);
// Folder part including the trailing separator ("C:\a\b.txt" -> "C:\a\"), file name
// part ("b.txt"), and file name without extension ("b").
std::string ExtractFileDir(std::string_view path);
std::string ExtractFileName(std::string_view path);
std::string ExtractFileBaseName(std::string_view path);

// ASCII-folding hash for case-insensitive hashed look-ups (FNV-1a over folded bytes).
struct NoCaseHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept;
};
struct NoCaseEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return EqualsNoCase(a, b); }
};

}  // namespace qm
