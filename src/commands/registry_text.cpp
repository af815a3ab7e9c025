/*
 * Turns a RegistryValue into the text the registry commands show, and holds the helpers they
 * share. RegistryValueText maps each failed status to its sentinel before looking at the type, so
 * only a value that was read reaches the type switch.
 */
#include "commands/registry_text.h"

#include "script/script_error.h"

namespace qm {

namespace {

// A string value ends at its first NUL, whether or not it was stored with one.
std::string UpToNul(std::string_view data) { return std::string(data.substr(0, data.find('\0'))); }

// The strings of a multi-string, up to the empty string that ends the list.
std::string MultiStringText(std::string_view data) {
  // Example: bytes "a\0b\0\0" give "a$NEWLINE$b", since the empty item after the second NUL stops
  // the loop; data without a final NUL still keeps its last string, through the npos check.
  std::string text;
  bool first = true;
  while (!data.empty()) {
    size_t nul = data.find('\0');
    std::string_view item = data.substr(0, nul);
    if (item.empty()) break;
    if (!first) text += "$NEWLINE$";
    text += item;
    first = false;
    if (nul == std::string_view::npos) break;
    data.remove_prefix(nul + 1);
  }
  return text;
}

}  // namespace

std::string HexText(std::string_view data) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(data.size() * 2);
  for (char c : data) {
    auto byte = static_cast<unsigned char>(c);
    // High half of the byte first, so byte 0x3C gives "3C".
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 15]);
  }
  return text;
}

std::string RegistryValueText(const RegistryValue& value) {
  switch (value.status) {
    case RegistryValue::Status::NoKey:
      return std::string(kNoKey);
    case RegistryValue::Status::NoValue:
      return std::string(kNoValue);
    case RegistryValue::Status::ReadError:
      return std::string(kReadError);
    case RegistryValue::Status::Read:
      break;
  }
  switch (value.type) {
    case kRegSz:
    case kRegExpandSz:
      return UpToNul(value.data);
    case kRegDword: {
      // A DWORD of any other length counts as a failed read; it is neither padded nor cut.
      if (value.data.size() != 4) return std::string(kReadError);
      uint32_t number = 0;
      // Bytes are little-endian, assembled from data[3] down to data[0]: bytes 01 00 00 00 give 1.
      for (int i = 3; i >= 0; --i) number = number << 8 | static_cast<unsigned char>(value.data[i]);
      return std::to_string(number);
    }
    case kRegBinary:
      return HexText(value.data);
    case kRegMultiSz:
      return MultiStringText(value.data);
    default:
      return std::string(kUnknownType);
  }
}

bool IsRegistrySentinel(std::string_view text) {
  return text == kNoKey || text == kNoValue || text == kUnknownType || text == kReadError;
}

RegistryRoot RegistryRootOfCode(int64_t code) {
  if (code < 0 || code > 4) throw ScriptError("Registry root code " + std::to_string(code) + " is not one of 0 to 4");
  // The cast relies on the order of RegistryRoot, from 0 ClassesRoot to 4 CurrentConfig.
  return static_cast<RegistryRoot>(code);
}

std::string RegistryKeyPath(std::string_view path) {
  // Example: "\Software\Foo\" becomes "Software\Foo"; an empty path, or one of backslashes only,
  // gives an empty string.
  size_t first = path.find_first_not_of('\\');
  if (first == std::string_view::npos) return {};
  size_t last = path.find_last_not_of('\\');
  return std::string(path.substr(first, last - first + 1));
}

}  // namespace qm
