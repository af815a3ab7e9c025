// LZMA and LZMA2 coders as streams over the decoder core.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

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
// When the packed bytes can be read again (they lie in the archive file as they
// are), stored chunks are handed out straight from the input buffer instead and
// only remembered: they are read into the window when an LZMA chunk follows
// that can reach them. A long run of stored data then never touches the window,
// whose fresh pages cost more than the copy itself.
class Lzma2Stream : public InStream {
 public:
  Lzma2Stream(InStream& source, uint64_t unpackSize, uint64_t windowSize);
  size_t read(uint8_t* dst, size_t size) override;
  size_t peek(const uint8_t*& data, size_t maxSize) override;

 private:
  enum class Phase { Control, Stored, Lzma };
  // Stored bytes that are in the output but not yet in the window.
  struct Hole {
    size_t windowPos;       // where they belong in the window
    uint64_t outputPos;     // their offset in the unpacked stream
    uint64_t sourceOffset;  // their offset in the packed stream
    size_t size;
  };
  void readControl();
  void decodeStored();
  size_t passStored(const uint8_t*& data, size_t maxSize);
  void rememberHole(size_t pos, size_t n);
  void fillHoles();
  void resetDictionary();
  void decodeLzma();

  const bool passThrough_;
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
  uint64_t unpackSize_;
  std::deque<Hole> holes_;
  std::unique_ptr<uint8_t[]> stage_;  // stored data handed out in one piece
};

// Dictionary size coded in the one-byte LZMA2 coder property.
uint64_t Lzma2DictionarySize(uint8_t prop);

}  // namespace qm::archive
