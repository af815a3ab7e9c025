/*
 * Converts script text to and from the byte forms of registry values. Strings carry a trailing NUL
 * and DWORDs are four little-endian bytes. Multi-strings are NUL-terminated entries followed by an
 * empty one, and binary values come from hex digit pairs. EncodeForWrite picks the form by type
 * name.
 */
#include "native/registry_data.h"

#include "script/text.h"

namespace qm::native {

// One NUL is appended; a NUL already inside text stays, and ValueText stops at the first one.
RegValue StringValue(const std::string& text, uint32_t type) { return {type, text + std::string(1, '\0')}; }

RegValue DwordValue(uint32_t value) {
  std::string bytes(4, '\0');
  // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return {reg_type::kDword, bytes};
}

std::string ValueText(const RegValue& value) {
  // Only string and expand-string values are cut at their first NUL; multi-string and other data
  // come back raw.
  if (value.type != reg_type::kString && value.type != reg_type::kExpandString) return value.data;
  std::string text = value.data;
  size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

std::optional<uint32_t> ValueDword(const RegValue& value) {
  if (value.type != reg_type::kDword || value.data.size() < 4) return std::nullopt;
  uint32_t v = 0;
  // Rebuilds from byte 3 down to byte 0, the reverse of DwordValue; bytes past the fourth are
  // ignored.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(value.data[i]);
  return v;
}

std::optional<uint32_t> ParseDword(const std::string& text) {
  std::optional<int64_t> n = ParseInt64(text);
  // The range spans signed and unsigned 32-bit values, and a negative number wraps: "-1" gives
  // 0xFFFFFFFF, and "4294967296" fails.
  if (!n || *n < INT32_MIN || *n > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(*n);
}

std::vector<std::string> MultiStringEntries(const std::optional<RegValue>& value) {
  std::vector<std::string> entries;
  if (!value || value->type != reg_type::kMultiString) return entries;
  size_t start = 0;
  const std::string& d = value->data;
  while (start < d.size()) {
    size_t nul = d.find('\0', start);
    // Data without a final NUL still yields its tail as the last entry.
    if (nul == std::string::npos) nul = d.size();
    // The list ends at its empty entry.
    if (nul == start) break;
    entries.push_back(d.substr(start, nul - start));
    start = nul + 1;
  }
  return entries;
}

RegValue MultiStringValue(const std::vector<std::string>& entries) {
  std::string data;
  for (const std::string& e : entries) data += e + std::string(1, '\0');
  // The extra NUL is the empty entry that ends the list; with no entries the data is a single NUL.
  data.push_back('\0');
  return {reg_type::kMultiString, data};
}

std::string HexBytes(const std::string& text) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string bytes;
  // An odd trailing digit is dropped: "4A6" gives the one byte 0x4A.
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    int high = digit(text[i]), low = digit(text[i + 1]);
    if (high < 0 || low < 0) break;
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

std::optional<RegValue> EncodeForWrite(const std::string& type, const std::string& data,
                                       const std::optional<RegValue>& current) {
  // Type names match case-insensitively.
  std::string t = ToUpper(type);
  if (t == "INTEGER") {
    std::optional<uint32_t> n = ParseDword(data);
    if (!n) return std::nullopt;
    return DwordValue(*n);
  }
  if (t == "EXPANDSTRING") return StringValue(data, reg_type::kExpandString);
  if (t == "APPEND" || t == "PREPEND") {
    // A current value that is absent or not a multi-string starts the list empty.
    std::vector<std::string> entries = MultiStringEntries(current);
    if (t == "APPEND")
      entries.push_back(data);
    else
      entries.insert(entries.begin(), data);
    return MultiStringValue(entries);
  }
  if (t == "BINARY") return RegValue{reg_type::kBinary, HexBytes(data)};
  // "STRING", and a type the script left empty.
  return StringValue(data);
}

}  // namespace qm::native
