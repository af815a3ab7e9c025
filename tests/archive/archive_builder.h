// Hand-made 7z archives for tests that need what no archiver writes: sizes above
// 4 GiB from a few bytes, damaged or hostile headers, methods we lack.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qm::archive::test {

using Bytes = std::vector<uint8_t>;

// Writes the pieces of a 7z header.
class HeaderWriter {
 public:
  HeaderWriter& byte(uint8_t b);
  HeaderWriter& bytes(const Bytes& b);
  HeaderWriter& number(uint64_t v);  // 7z variable-length number
  HeaderWriter& u32(uint32_t v);
  HeaderWriter& u64(uint64_t v);
  HeaderWriter& name(const std::u16string& s);  // UTF-16LE + terminating zero
  const Bytes& data() const { return data_; }

 private:
  Bytes data_;
};

// The 32-byte signature header announcing `header` at nextHeaderOffset bytes
// after it, with both CRCs filled in.
Bytes SignatureHeader(uint64_t nextHeaderOffset, const Bytes& header);

// Signature header + packed data + header.
Bytes MakeArchive(const Bytes& packed, const Bytes& header);

struct OneFolder {
  uint64_t method;
  Bytes properties;
  uint64_t unpackSize;
  std::optional<uint32_t> crc;
  std::u16string name = u"file.bin";
  std::optional<uint32_t> attributes = std::nullopt;
  std::optional<uint64_t> modified = std::nullopt;  // FILETIME
};

// A plain header: one folder with one coder and one packed stream (of
// packedSize bytes at packPos after the signature header) holding one file.
Bytes SingleFileHeader(const OneFolder& folder, uint64_t packedSize, uint64_t packPos = 0);

// A tiny LZMA encoder for tests: a literal zero followed by repeat matches, i.e.
// `size` zero bytes, in a few kilobytes (lc=3 lp=0 pb=2).
Bytes EncodeZerosLzma(uint64_t size);

// CRC-32 of `size` zero bytes.
uint32_t CrcOfZeros(uint64_t size);

}  // namespace qm::archive::test
