/*
 * Provides ASCII-only case folding and the helpers built on it: comparison, search, replacement,
 * line splitting, strict integer parsing and backslash-path pieces. EqualsNoCase underlies
 * StartsWithNoCase, FindNoCase and NoCaseEqual, and FindNoCase drives ReplaceAllNoCase. Bytes
 * outside A-Z and a-z, including those above 127, pass unchanged, so results do not depend on the
 * locale.
 */
#include "script/text.h"

#include <charconv>
#include <limits>

namespace qm {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

static char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string ToUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

std::string ToLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = FoldAscii(c);
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

size_t FindNoCase(std::string_view text, std::string_view needle, size_t from) {
  // An empty needle matches at from when from lies within or at the end of the text.
  if (needle.empty()) return from <= text.size() ? from : std::string_view::npos;
  if (text.size() < needle.size()) return std::string_view::npos;
  // Each position compares a needle-sized slice, so the cost is the text length times the needle
  // length.
  for (size_t i = from; i + needle.size() <= text.size(); ++i)
    if (EqualsNoCase(text.substr(i, needle.size()), needle)) return i;
  return std::string_view::npos;
}

std::string ReplaceAllNoCase(std::string_view text, std::string_view what, std::string_view with) {
  // An empty pattern would match at every position without advancing, so the text is returned as
  // is.
  if (what.empty()) return std::string(text);
  std::string out;
  size_t pos = 0;
  for (;;) {
    size_t hit = FindNoCase(text, what, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(with);
    // Scanning resumes after the match, so matches never overlap and inserted text is never
    // searched. Replacing "aa" by "b" in "aaa" gives "ba".
    pos = hit + what.size();
  }
  out.append(text.substr(pos));
  return out;
}

std::string ReplaceAll(std::string_view text, std::string_view what, std::string_view with) {
  if (what.empty()) return std::string(text);
  std::string out;
  size_t pos = 0;
  for (;;) {
    // Same scheme as ReplaceAllNoCase, but with exact case.
    size_t hit = text.find(what, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(with);
    pos = hit + what.size();
  }
  out.append(text.substr(pos));
  return out;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      // Skipping the LF makes CR LF one line end, while a lone CR or LF each end a line. "a\n\nb"
      // gives "a", "", "b". A trailing line end adds no empty line.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

template <typename T>
static std::optional<T> ParseInt(std::string_view text) {
  // from_chars rejects a leading '+', so it is stripped first; a '-' is left to from_chars.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  // The whole text must be consumed, so "12a" and " 12" fail. A value out of range also fails
  // through ec.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<int32_t> ParseInt32(std::string_view text) { return ParseInt<int32_t>(text); }
std::optional<int64_t> ParseInt64(std::string_view text) { return ParseInt<int64_t>(text); }

std::string WithTrailingBackslash(std::string_view folder) {
  std::string out(folder);
  // An empty folder becomes a lone backslash.
  if (out.empty() || out.back() != '\\') out.push_back('\\');
  return out;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string WithoutTrailingBackslash(std::string_view folder) {
  std::string out(folder);
  if (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

std::string FoldBackslashes(std::string_view path) {
  bool unc = path.substr(0, 2) == "\\\\";
  // Folding also halves a leading UNC pair, so one backslash is put back. Two leading backslashes,
  // srv, two backslashes, a becomes two leading backslashes, srv, one backslash, a.
  std::string out = ReplaceAll(path, "\\\\", "\\");
  if (unc) out.insert(0, 1, '\\');
  return out;
}

// Backslash, slash and colon all separate, so "C:a.txt" splits after the colon.
static size_t LastSeparator(std::string_view path) { return path.find_last_of("\\/:"); }

std::string ExtractFileDir(std::string_view path) {
  size_t sep = LastSeparator(path);
  // Without a separator the folder part is empty, and ExtractFileName returns the whole path.
  return sep == std::string_view::npos ? std::string() : std::string(path.substr(0, sep + 1));
}

std::string ExtractFileName(std::string_view path) {
  size_t sep = LastSeparator(path);
  return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::string ExtractFileBaseName(std::string_view path) {
  std::string name = ExtractFileName(path);
  size_t dot = name.rfind('.');
  // Only the last dot goes: "a.tar.gz" gives "a.tar", "archive" stays, and ".ini" gives "".
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

size_t NoCaseHash::operator()(std::string_view s) const noexcept {
  // 32-bit FNV-1a over folded bytes, so texts that EqualsNoCase calls equal hash equally, as the
  // hashed list and the secret-name set require.
  uint32_t h = 2166136261u;
  for (char c : s) {
    h ^= static_cast<unsigned char>(FoldAscii(c));
    h *= 16777619u;
  }
  return h;
}

}  // namespace qm
