// Registry values as the native engine writes and reads them: the script's
// value types ("STRING", "INTEGER", "EXPANDSTRING", "APPEND", "PREPEND",
// "BINARY") turned into the bytes Win32 stores, and stored strings read back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/registry_text.h"
#include "native/native_machine.h"

namespace qm::native {

RegValue StringValue(const std::string& text, uint32_t type = reg_type::kString);
RegValue DwordValue(uint32_t value);
// The text of a string value (without its NULs); the bytes of any other type as
// they are.
std::string ValueText(const RegValue& value);
std::optional<uint32_t> ValueDword(const RegValue& value);
// A decimal integer that fits 32 bits (signed or unsigned).
std::optional<uint32_t> ParseDword(const std::string& text);
// The entries of a multi-string value (empty when it is of another type).
std::vector<std::string> MultiStringEntries(const std::optional<RegValue>& value);
RegValue MultiStringValue(const std::vector<std::string>& entries);
// Pairs of hexadecimal digits (as HexText writes them); a text that stops
// decoding gives the bytes so far.
std::string HexBytes(const std::string& text);

// The value a "Write Registry" of type writes for data, given the value there
// now (read for APPEND and PREPEND). Nothing when the data does not fit the
// type (an INTEGER that is not a number).
std::optional<RegValue> EncodeForWrite(const std::string& type, const std::string& data,
                                       const std::optional<RegValue>& current);

}  // namespace qm::native
