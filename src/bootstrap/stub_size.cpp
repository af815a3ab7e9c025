/*
 * Finds where the executable image in a program file ends, so that data appended after it can be
 * located. Two little-endian readers pull 16- and 32-bit fields from the raw header bytes.
 * StubSize checks the DOS signature and follows the PE header offset stored at 0x3C. It then scans
 * the section table and keeps the furthest end of any section's raw data.
 */
#include "bootstrap/stub_size.h"

namespace qm {

namespace {

// The byte at `at` is the lowest-order byte. The caller must ensure that at + 3 is inside bytes.
uint32_t Read32(std::string_view bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

uint16_t Read16(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               static_cast<unsigned char>(bytes[at + 1]) << 8);
}

}  // namespace

std::optional<uint64_t> StubSize(std::string_view headers) {
  constexpr size_t kFileHeaderSize = 20;
  constexpr size_t kOptionalHeaderSize = 224;
  constexpr size_t kSectionHeaderSize = 40;
  // 0x40 bytes cover the DOS header, which includes the 4-byte PE offset read at 0x3C.
  if (headers.size() < 0x40 || headers[0] != 'M' || headers[1] != 'Z') return std::nullopt;
  size_t pe = Read32(headers, 0x3C);
  // The check uses subtraction, so an offset near the 32-bit maximum cannot overflow pe + 24.
  if (pe > headers.size() || headers.size() - pe < 4 + kFileHeaderSize) return std::nullopt;
  if (headers.substr(pe, 4) != std::string_view("PE\0\0", 4)) return std::nullopt;
  // The section count sits 2 bytes into the file header, after the 4-byte signature.
  size_t sections = Read16(headers, pe + 4 + 2);
  size_t table = pe + 4 + kFileHeaderSize + kOptionalHeaderSize;
  // Dividing avoids overflow in sections * 40: for example, 200 remaining bytes fit 5 headers, so
  // 6 sections is rejected.
  if (table > headers.size() || (headers.size() - table) / kSectionHeaderSize < sections) return std::nullopt;
  uint64_t end = 0;
  for (size_t i = 0; i < sections; ++i) {
    size_t section = table + i * kSectionHeaderSize;
    // Raw size is at +16 and raw offset at +20. Held as 64-bit, their sum cannot wrap.
    uint64_t size = Read32(headers, section + 16);
    uint64_t offset = Read32(headers, section + 20);
    if (offset + size > end) end = offset + size;
  }
  return end;
}

}  // namespace qm
