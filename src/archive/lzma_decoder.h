// LZMA decoder core: a range decoder driving literal/match models over a sliding
// window. All state lives in this one object, so decoding can stop whenever the
// input or the caller's output limit runs out and resume later with more input.
//
// Contract of decode(): the decoder consumes input only while at least
// kInputMargin bytes remain, because one symbol may need that many; the caller
// keeps the unconsumed rest and offers it again together with more input. When
// the input is final the decoder also decodes the last bytes and fails with a
// DataError if the data ends inside a symbol.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qm::archive {

struct LzmaProperties {
  unsigned lc = 3;  // literal context bits
  unsigned lp = 0;  // literal position bits
  unsigned pb = 2;  // position bits
  uint32_t dictionarySize = 0;
};

// The 5-byte property block of an LZMA coder (lc/lp/pb byte + dictionary size).
LzmaProperties ParseLzmaProperties(const uint8_t* data, size_t size);
// The one-byte lc/lp/pb encoding shared by LZMA and LZMA2.
bool DecodeLiteralProperties(uint8_t byte, LzmaProperties& props);

class LzmaDecoder {
 public:
  static constexpr size_t kInputMargin = 64;
  // Window bytes beyond the dictionary, room for match copies that overshoot.
  static constexpr size_t kCopySlack = 16;

  enum class Status {
    NeedsInput,   // fewer than kInputMargin bytes left and the input is not final
    OutputLimit,  // the window limit was reached
    EndMark,      // the stream's end marker was decoded
  };
  struct Result {
    size_t consumed;
    Status status;
  };

  // windowSize: the size of the sliding window, at least the largest match
  // distance the stream uses (dictionary size, or less when the whole output is
  // known to be smaller). Fails with ErrorKind::OutOfMemory when it cannot be held.
  explicit LzmaDecoder(uint64_t windowSize);
  ~LzmaDecoder();
  LzmaDecoder(const LzmaDecoder&) = delete;
  LzmaDecoder& operator=(const LzmaDecoder&) = delete;

  void setProperties(const LzmaProperties& props);
  // Forget all history: following matches may not reach back before this point.
  void resetDictionary();
  // Reset probabilities, state and repeat distances.
  void resetState();
  // The next decode() starts a new range-coder stream (5 initial bytes).
  void resetRangeCoder() { needInit_ = true; }

  // Decodes into the window up to absolute window position windowLimit
  // (position() <= windowLimit <= windowSize()).
  Result decode(const uint8_t* in, size_t inSize, bool inFinal, size_t windowLimit);

  // Copies bytes of an uncompressed LZMA2 chunk into the window;
  // size <= windowSize() - position().
  void appendUncompressed(const uint8_t* data, size_t size);
  // The same in two steps, for a caller that reads the bytes into the window
  // itself: where they go, then how many arrived.
  uint8_t* appendTarget() { return window_.get() + pos_; }
  void appended(size_t size) { pos_ += size; }
  // Moves past size bytes (size <= windowSize() - position()) that the caller
  // writes into the window later, through mutableWindow(), if anything is to
  // reference them.
  void skip(size_t size) { pos_ += size; }
  uint8_t* mutableWindow() { return window_.get(); }

  const uint8_t* window() const { return window_.get(); }
  size_t windowSize() const { return windowSize_; }
  size_t position() const { return pos_; }
  // Starts the window over at position 0 once the caller has taken every byte up
  // to windowSize(); older bytes stay available as history.
  void wrap();
  bool pendingMatch() const { return remainLen_ != 0; }

 private:
  struct Probabilities;
  bool runLoop(const uint8_t*& in, const uint8_t* inLimit, size_t windowLimit);
  void copyPendingMatch(size_t windowLimit);

  std::unique_ptr<uint8_t[]> window_;
  size_t windowSize_ = 0;
  size_t pos_ = 0;
  bool full_ = false;  // the window has wrapped: all of it is history

  std::unique_ptr<Probabilities> probs_;
  std::vector<uint16_t> literalProbs_;
  unsigned lc_ = 3, lpMask_ = 0, pbMask_ = 3;

  uint32_t range_ = 0, code_ = 0;
  bool needInit_ = true;
  unsigned state_ = 0;
  uint32_t rep0_ = 0, rep1_ = 0, rep2_ = 0, rep3_ = 0;
  size_t remainLen_ = 0;  // bytes of a match still to be copied
};

}  // namespace qm::archive
