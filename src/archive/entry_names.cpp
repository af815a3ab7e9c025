#include "archive/entry_names.h"

#include <algorithm>

#include "archive/archive_error.h"
#include "archive/text_encoding.h"

namespace qm::archive {
namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsControl(char16_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }

// Characters Windows does not allow in names; ':' would also name a drive or an
// alternate data stream, '?' and '*' are wildcards.
bool IsReserved(char16_t c) {
  return c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' || c == u'*';
}

char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

bool EqualsUpper(std::u16string_view a, std::u16string_view upper) {
  return a.size() == upper.size() && std::equal(a.begin(), a.end(), upper.begin(), [](char16_t x, char16_t y) { return Upper(x) == y; });
}

// Windows opens a device for these base names whatever extension follows and
// whatever blanks trail before it ("nul.txt", "COM1 .log").
bool IsDeviceName(std::u16string_view component) {
  std::u16string_view stem = component.substr(0, component.find(u'.'));
  while (!stem.empty() && stem.back() == u' ') stem.remove_suffix(1);
  static const std::u16string_view kDevices[] = {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"};
  for (std::u16string_view d : kDevices) {
    if (EqualsUpper(stem, d)) return true;
  }
  if (stem.size() == 4 && (EqualsUpper(stem.substr(0, 3), u"COM") || EqualsUpper(stem.substr(0, 3), u"LPT"))) {
    char16_t n = stem[3];
    // Digits, and the superscript digits Windows also accepts.
    return (n >= u'0' && n <= u'9') || n == 0x00B9 || n == 0x00B2 || n == 0x00B3;
  }
  return false;
}

bool OnlyDotsAndBlanks(std::u16string_view component) {
  return std::all_of(component.begin(), component.end(), [](char16_t c) { return c == u'.' || c == u' '; });
}

[[noreturn]] void Refuse(std::u16string_view name, const std::string& why) {
  Fail(ErrorKind::IllegalName, "The entry name \"" + Utf16ToUtf8(name) + "\" is refused: " + why);
}

}  // namespace

std::vector<std::string> SplitNarrowPath(std::string_view path, const NameCodec& codec) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (codec.isLeadByte(static_cast<uint8_t>(c)) && i + 1 < path.size()) {
      parts.back() += c;
      parts.back() += path[++i];
    } else if (c == '\\' || c == '/') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

std::vector<std::string> SafeEntryPath(std::u16string_view name, const NameCodec& codec) {
  if (name.empty()) Refuse(name, "it is empty");
  if (IsSeparator(name.front())) Refuse(name, "it is an absolute, UNC or device path");
  for (char16_t c : name) {
    if (IsControl(c)) Refuse(name, "it contains a control character");
    if (c == u':') Refuse(name, "it names a drive or an alternate data stream");
    if (IsReserved(c)) Refuse(name, "it contains a character not allowed in file names");
  }
  // Check every component as Windows would resolve it.
  size_t count = 0;
  for (size_t start = 0; start <= name.size();) {
    size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    std::u16string_view component = name.substr(start, end - start);
    if (component.empty()) Refuse(name, "it has an empty folder name");
    if (OnlyDotsAndBlanks(component)) Refuse(name, "a component consists only of dots or blanks");
    if (IsDeviceName(component)) Refuse(name, "a component is a device name");
    ++count;
    start = end + 1;
  }

  std::string narrow;
  if (!codec.toNarrow(name, narrow)) Refuse(name, "it has characters the ANSI code page cannot represent exactly");
  // The 8-bit form must split into the same components, each free of separators,
  // reserved and control bytes (a second byte of a double-byte character aside).
  std::vector<std::string> parts = SplitNarrowPath(narrow, codec);
  if (parts.size() != count) Refuse(name, "its 8-bit form has a different folder structure");
  for (const std::string& part : parts) {
    for (size_t i = 0; i < part.size(); ++i) {
      const uint8_t b = static_cast<uint8_t>(part[i]);
      if (codec.isLeadByte(b) && i + 1 < part.size()) {
        ++i;
        continue;
      }
      if (b < 0x80 && (IsControl(b) || IsReserved(b))) Refuse(name, "its 8-bit form contains a reserved character");
    }
    std::u16string wide = codec.toWide(part);
    if (wide.empty() || OnlyDotsAndBlanks(wide) || IsDeviceName(wide)) Refuse(name, "its 8-bit form is not a safe name");
  }
  return parts;
}

std::string ListingName(std::u16string_view name, const NameCodec& codec) {
  std::u16string normalized(name);
  std::replace(normalized.begin(), normalized.end(), u'/', u'\\');
  return codec.toNarrowLossy(normalized);
}

}  // namespace qm::archive
