// Conversion of archive names (UTF-16) to the 8-bit text the library's callers
// use: the ANSI code page on Windows, UTF-8 in the native build.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm::archive {

class NameCodec {
 public:
  virtual ~NameCodec() = default;
  // Exact conversion: false when any character has no exact 8-bit form (no
  // look-alike substitutes).
  virtual bool toNarrow(std::u16string_view wide, std::string& narrow) const = 0;
  // For display: characters without an exact form become '?'.
  virtual std::string toNarrowLossy(std::u16string_view wide) const = 0;
  virtual std::u16string toWide(std::string_view narrow) const = 0;
  // True when b is the first byte of a double-byte character.
  virtual bool isLeadByte(uint8_t b) const = 0;
};

// The codec of this platform.
const NameCodec& SystemNameCodec();

// UTF-8, the native build's codec (also usable in tests on any platform).
const NameCodec& Utf8NameCodec();

}  // namespace qm::archive
