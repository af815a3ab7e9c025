// BZip2: blocks of up to 900,000 bytes, each run-length coded, sorted by the
// Burrows-Wheeler transform, move-to-front coded and Huffman coded, each with a
// CRC; a stream ends with a CRC of its block CRCs, and several streams may
// follow each other (parallel encoders write one per piece).
//
// Bzip2Decoder keeps all state in one object and works a block at a time: the
// caller hands it the input from a block's first bit on (blocks are not byte
// aligned), and it either decodes the whole block or asks for more input and
// starts the block again when it gets it. A block's output is then taken in
// pieces of any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "archive/streams.h"

namespace qm::archive {

class Bzip2Decoder {
 public:
  // The most packed bytes one block can take (every symbol with the longest
  // code), so the caller knows how much input to offer.
  static constexpr size_t kMaxPackedBlock = (900001u * 20 + 18002u * 7 + 6 * 258 * 41 + 600) / 8 + 64;

  enum class Status {
    NeedsInput,  // the input ends inside the next block (and is not final)
    Block,       // a block was decoded: take its output with output()
    StreamEnd,   // a stream's end marker was read and its CRC matched
  };
  struct Result {
    size_t consumedBits;
    Status status;
  };

  Bzip2Decoder();
  ~Bzip2Decoder();
  Bzip2Decoder(const Bzip2Decoder&) = delete;
  Bzip2Decoder& operator=(const Bzip2Decoder&) = delete;

  // Reads the 4-byte stream header ("BZh" + block size digit); false when the
  // bytes are not one.
  bool startStream(const uint8_t* header);
  // Decodes the next block or the stream's end from data, starting at bit
  // `bitOffset` (0-7) of its first byte. Fails with DataError.
  Result decode(const uint8_t* data, size_t size, unsigned bitOffset, bool final);
  // Writes up to size bytes of the decoded block into dst; returns how many
  // (0 once the block is done, after its CRC was checked).
  size_t output(uint8_t* dst, size_t size);
  bool blockPending() const { return blockLeft_ != 0 || repeat_ != 0; }

 private:
  struct Tables;
  Result decodeBlock(const uint8_t* data, size_t size, unsigned bitOffset, bool final);
  void finishBlock();

  std::unique_ptr<Tables> tables_;
  // Block symbols, then the inverse transform's links: written before read, so
  // left uninitialised (it is the largest part of the decoder).
  std::unique_ptr<uint32_t[]> tt_;
  uint32_t ttSize_ = 0;
  uint32_t blockSizeMax_ = 0;
  uint32_t streamCrc_ = 0;
  // The decoded block being handed out.
  uint32_t blockCrc_ = 0;
  uint32_t crc_ = 0;
  uint32_t pos_ = 0;        // next link to follow
  uint32_t blockLeft_ = 0;  // symbols of the block still to be handed out
  uint32_t repeat_ = 0;     // copies of last_ still to be written
  unsigned run_ = 0;        // how many equal bytes were just written
  uint8_t last_ = 0;
  bool inBlock_ = false;
};

// The BZip2 coder of a 7z folder: one or more streams, unpackSize bytes in all.
class Bzip2Stream : public InStream {
 public:
  Bzip2Stream(InStream& source, uint64_t unpackSize);
  size_t read(uint8_t* dst, size_t size) override;

 private:
  bool nextBlock();

  InputBuffer in_;
  Bzip2Decoder dec_;
  unsigned bitOffset_ = 0;
  bool inStream_ = false;
  uint64_t left_;
};

}  // namespace qm::archive
