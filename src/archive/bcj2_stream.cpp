#include "archive/bcj2_stream.h"

#include <algorithm>
#include <cstring>

#include "archive/archive_error.h"

namespace qm::archive {
namespace {

// A byte pair that may start a branch with a converted target: CALL (E8), JMP (E9)
// or a two-byte conditional jump (0F 80..8F).
inline bool IsBranch(uint8_t prev, uint8_t b) { return (b & 0xFE) == 0xE8 || (prev == 0x0F && (b & 0xF0) == 0x80); }

}  // namespace

Bcj2Stream::Bcj2Stream(InStream& main, InStream& call, InStream& jump, InStream& rangeCoded, uint64_t unpackSize)
    : main_(main), call_(call, 1 << 14), jump_(jump, 1 << 14), rc_(rangeCoded, 1 << 14), left_(unpackSize) {
  std::fill(std::begin(probs_), std::end(probs_), static_cast<uint16_t>(1024));
}

unsigned Bcj2Stream::decodeBit(uint16_t& prob) {
  uint8_t b;
  if (!rcStarted_) {
    for (int i = 0; i < 5; ++i) {
      if (!rc_.takeByte(b)) Fail(ErrorKind::DataError, "BCJ2 range coder stream is truncated");
      code_ = (code_ << 8) | b;
    }
    range_ = 0xFFFFFFFFu;
    rcStarted_ = true;
  }
  if (range_ < (1u << 24)) {
    if (!rc_.takeByte(b)) Fail(ErrorKind::DataError, "BCJ2 range coder stream is truncated");
    range_ <<= 8;
    code_ = (code_ << 8) | b;
  }
  uint32_t bound = (range_ >> 11) * prob;
  if (code_ < bound) {
    range_ = bound;
    prob = static_cast<uint16_t>(prob + ((2048 - prob) >> 5));
    return 0;
  }
  range_ -= bound;
  code_ -= bound;
  prob = static_cast<uint16_t>(prob - (prob >> 5));
  return 1;
}

uint32_t Bcj2Stream::readTarget(InputBuffer& from) {
  if (from.ensure(4) < 4) Fail(ErrorKind::DataError, "BCJ2 branch target stream is truncated");
  const uint8_t* p = from.data();
  uint32_t v = (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
               (static_cast<uint32_t>(p[2]) << 8) | p[3];
  from.consume(4);
  return v;
}

size_t Bcj2Stream::read(uint8_t* dst, size_t size) {
  size_t done = 0;
  while (done < size && left_ > 0) {
    if (pendingPos_ < pendingLen_) {
      dst[done++] = pending_[pendingPos_++];
      --left_;
      continue;
    }
    size_t avail = main_.ensure(1);
    if (avail == 0) Fail(ErrorKind::DataError, "BCJ2 main stream is truncated");
    // Copy the run of bytes up to and including the next branch opcode.
    const uint8_t* p = main_.data();
    const size_t n = static_cast<size_t>(std::min<uint64_t>({avail, size - done, left_}));
    size_t i = 0;
    uint8_t prev = prevByte_;
    int context = -1;
    while (i < n) {
      uint8_t b = p[i++];
      if (IsBranch(prev, b)) {
        // E8 has a probability per preceding byte; E9 and Jcc one each.
        context = b == 0xE8 ? 2 + prev : (b == 0xE9 ? 0 : 1);
        prev = b;
        break;
      }
      prev = b;
    }
    std::memcpy(dst + done, p, i);
    main_.consume(i);
    done += i;
    left_ -= i;
    outPos_ += static_cast<uint32_t>(i);
    prevByte_ = prev;
    if (context < 0 || left_ == 0) continue;
    if (decodeBit(probs_[context]) == 0) continue;

    if (left_ < 4) Fail(ErrorKind::DataError, "BCJ2 branch target runs past the end of the data");
    const uint32_t target = readTarget(prev == 0xE8 ? call_ : jump_);
    const uint32_t relative = target - (outPos_ + 4);
    pending_[0] = static_cast<uint8_t>(relative);
    pending_[1] = static_cast<uint8_t>(relative >> 8);
    pending_[2] = static_cast<uint8_t>(relative >> 16);
    pending_[3] = static_cast<uint8_t>(relative >> 24);
    pendingPos_ = 0;
    pendingLen_ = 4;
    outPos_ += 4;
    prevByte_ = pending_[3];
  }
  return done;
}

}  // namespace qm::archive
