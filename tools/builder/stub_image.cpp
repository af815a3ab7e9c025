/*
 * Validates an engine stub by reading its PE headers directly. StubImageSize checks the MZ and PE
 * signatures and a 224-byte optional header, then takes the image end from StubSize. CheckStub
 * turns that end into an exact-length requirement on the file and prefixes each message with the
 * stub's name.
 */
#include "builder/stub_image.h"

#include "bootstrap/stub_size.h"
#include "builder/diagnostics.h"

namespace qm::builder {

namespace {

constexpr size_t kOptionalHeaderSize = 224;
constexpr size_t kFileHeaderSize = 20;

// Little-endian, as PE fields are; callers must first check that bytes at through at+3 lie inside
// b.
uint32_t Read32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

uint16_t Read16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

}  // namespace

uint64_t StubImageSize(std::string_view b) {
  if (b.size() < 0x40 || b.substr(0, 2) != "MZ") throw BuildError("not a Windows program (no MZ header)");
  // Offset 0x3C of the MZ header holds the file offset of the "PE\0\0" signature; the 20-byte file
  // header follows it.
  const uint64_t pe = Read32(b, 0x3C);
  if (pe + 4 + kFileHeaderSize > b.size() || b.substr(pe, 4) != std::string_view("PE\0\0", 4))
    throw BuildError("not a Windows program (no PE header)");
  const size_t fileHeader = pe + 4;
  // The optional header's size sits 16 bytes into the file header.
  const uint16_t optionalSize = Read16(b, fileHeader + 16);
  if (optionalSize != kOptionalHeaderSize)
    throw BuildError("not a 32-bit Windows program (optional header of " + std::to_string(optionalSize) +
                     " bytes, the engine expects " + std::to_string(kOptionalHeaderSize) + ")");
  // The checks above name what is wrong; the size itself is the engine's own rule.
  if (auto size = StubSize(b)) return *size;
  throw BuildError("the section table runs past the end of the file");
}

void CheckStub(std::string_view bytes, const std::string& name) {
  uint64_t image;
  try {
    image = StubImageSize(bytes);
  } catch (const BuildError& e) {
    throw BuildError("stub \"" + name + "\": " + e.what());
  }
  // Both directions fail: for example, an image ending at 40960 in a 41000-byte file reports 40
  // bytes after the last section.
  if (image > bytes.size())
    throw BuildError("stub \"" + name + "\" is truncated: its sections end at byte " + std::to_string(image) +
                     ", the file has " + std::to_string(bytes.size()));
  if (image < bytes.size())
    throw BuildError("stub \"" + name + "\" has " + std::to_string(bytes.size() - image) +
                     " bytes after its last section (an unstripped link or an already built setup?); "
                     "the engine would read them as part of its script");
}

}  // namespace qm::builder
