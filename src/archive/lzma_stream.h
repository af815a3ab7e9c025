// LZMA and LZMA2 coders as streams over the decoder core.
#pragma once

#include <cstdint>

#include "archive/lzma_decoder.h"
#include "archive/streams.h"

namespace qm::archive {

// An LZMA stream of known unpacked size (as 7z stores it; an end marker is
// accepted only exactly at that size).
class LzmaStream : public InStream {
 public:
  LzmaStream(InStream& source, const LzmaProperties& props, uint64_t unpackSize, uint64_t windowSize);
  size_t read(uint8_t* dst, size_t size) override;
  size_t peek(const uint8_t*& data, size_t maxSize) override;

 private:
  InputBuffer in_;
  LzmaDecoder dec_;
  uint64_t left_;
  size_t delivered_ = 0;
};

// An LZMA2 stream: a sequence of LZMA and stored chunks. Stored chunks are copied
// straight into the window, so incompressible data costs no more than a copy.
class Lzma2Stream : public InStream {
 public:
  Lzma2Stream(InStream& source, uint64_t unpackSize, uint64_t windowSize);
  size_t read(uint8_t* dst, size_t size) override;
  size_t peek(const uint8_t*& data, size_t maxSize) override;

 private:
  enum class Phase { Control, Stored, Lzma };
  void readControl();
  void decodeStored();
  void decodeLzma();

  InputBuffer in_;
  LzmaDecoder dec_;
  uint64_t left_;
  size_t delivered_ = 0;
  Phase phase_ = Phase::Control;
  uint32_t chunkUnpacked_ = 0;
  uint32_t chunkPacked_ = 0;
  // The lowest control byte the next LZMA chunk may have: at first it must reset
  // the dictionary (0xE0), after a stored chunk that reset it, it must bring new
  // properties (0xC0).
  unsigned needLevel_ = 0xE0;
};

// Dictionary size coded in the one-byte LZMA2 coder property.
uint64_t Lzma2DictionarySize(uint8_t prop);

}  // namespace qm::archive
