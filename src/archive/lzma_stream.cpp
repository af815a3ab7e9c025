#include "archive/lzma_stream.h"

#include <algorithm>
#include <cstring>

#include "archive/archive_error.h"

namespace qm::archive {
namespace {

// How much is decoded ahead of the reader at most: the bytes are copied out while
// they are still in the cache.
constexpr size_t kDecodeStep = 1 << 18;
// Input buffer of an LZMA2 stream whose stored chunks are handed out from it:
// large reads, as a Copy folder makes.
constexpr size_t kPassThroughBuffer = 1 << 18;
constexpr size_t kStoredHeaderSize = 3;

}  // namespace

LzmaStream::LzmaStream(InStream& source, const LzmaProperties& props, uint64_t unpackSize, uint64_t windowSize)
    : in_(source), dec_(windowSize), left_(unpackSize) {
  dec_.setProperties(props);
  dec_.resetState();
}

size_t LzmaStream::read(uint8_t* dst, size_t size) {
  const uint8_t* data;
  size_t n = peek(data, size);
  std::memcpy(dst, data, n);
  return n;
}

size_t LzmaStream::peek(const uint8_t*& data, size_t maxSize) {
  for (;;) {
    size_t pos = dec_.position();
    if (delivered_ < pos) {
      size_t n = std::min(maxSize, pos - delivered_);
      data = dec_.window() + delivered_;
      delivered_ += n;
      return n;
    }
    if (left_ == 0 || maxSize == 0) return 0;
    if (pos == dec_.windowSize()) {
      dec_.wrap();
      delivered_ = pos = 0;
    }
    size_t step = static_cast<size_t>(std::min<uint64_t>(left_, dec_.windowSize() - pos));
    step = std::min(step, std::max(maxSize, kDecodeStep));
    LzmaDecoder::Result r = dec_.decode(in_.data(), in_.size(), in_.sourceEnded(), pos + step);
    in_.consume(r.consumed);
    left_ -= dec_.position() - pos;
    if (r.status == LzmaDecoder::Status::EndMark && left_ != 0) {
      Fail(ErrorKind::DataError, "LZMA data ends " + std::to_string(left_) + " bytes before its stated size");
    }
    if (r.status == LzmaDecoder::Status::NeedsInput) in_.refill();
  }
}

uint64_t Lzma2DictionarySize(uint8_t prop) {
  if (prop > 40) Fail(ErrorKind::BadArchive, "Invalid LZMA2 dictionary size property");
  if (prop == 40) return 0xFFFFFFFFu;
  return static_cast<uint64_t>(2 | (prop & 1)) << (prop / 2 + 11);
}

Lzma2Stream::Lzma2Stream(InStream& source, uint64_t unpackSize, uint64_t windowSize)
    : passThrough_(source.canReadAgain()),
      in_(source, passThrough_ ? kPassThroughBuffer : size_t{1} << 16),
      dec_(windowSize),
      left_(unpackSize),
      unpackSize_(unpackSize) {}

size_t Lzma2Stream::read(uint8_t* dst, size_t size) {
  const uint8_t* data;
  size_t n = peek(data, size);
  std::memcpy(dst, data, n);
  return n;
}

size_t Lzma2Stream::peek(const uint8_t*& data, size_t maxSize) {
  for (;;) {
    size_t pos = dec_.position();
    const size_t pending = pos - delivered_;
    // Chunks are at most 64 KiB (stored) or 2 MiB: gather several before
    // handing them out, but never across a dictionary reset, which starts the
    // window over.
    bool deliver = pending > 0 && (pending >= maxSize || pos == dec_.windowSize() || left_ == 0 ||
                                   (passThrough_ && phase_ == Phase::Stored));
    if (pending > 0 && !deliver && phase_ == Phase::Control) {
      deliver = in_.ensureSmall(1) == 0 || in_.data()[0] == 1 || in_.data()[0] >= 0xE0;
    }
    if (deliver) {
      size_t n = std::min(maxSize, pending);
      data = dec_.window() + delivered_;
      delivered_ += n;
      return n;
    }
    if (left_ == 0 || maxSize == 0) return 0;
    if (pos == dec_.windowSize()) {
      dec_.wrap();
      delivered_ = 0;
    }
    switch (phase_) {
      case Phase::Control: readControl(); break;
      case Phase::Stored:
        if (passThrough_) return passStored(data, maxSize);
        decodeStored();
        break;
      case Phase::Lzma: decodeLzma(); break;
    }
  }
}

void Lzma2Stream::resetDictionary() {
  dec_.resetDictionary();
  delivered_ = 0;
  holes_.clear();
}

void Lzma2Stream::readControl() {
  // Headers are read with small reads, so that stored data that follows can be
  // read straight into the window or the input buffer in one piece.
  if (in_.ensureSmall(1) == 0) Fail(ErrorKind::DataError, "LZMA2 data is truncated");
  const unsigned control = in_.data()[0];
  if (control == 0) {
    Fail(ErrorKind::DataError, "LZMA2 data ends " + std::to_string(left_) + " bytes before its stated size");
  }
  if (control == 1 || control == 2) {
    if (in_.ensureSmall(3) < 3) Fail(ErrorKind::DataError, "LZMA2 data is truncated");
    const uint8_t* h = in_.data();
    chunkUnpacked_ = ((static_cast<uint32_t>(h[1]) << 8) | h[2]) + 1;
    if (control == 1) {
      resetDictionary();
      needLevel_ = 0xC0;
    } else if (needLevel_ == 0xE0) {
      Fail(ErrorKind::DataError, "LZMA2 data does not start with a dictionary reset");
    }
    in_.consume(3);
    phase_ = Phase::Stored;
  } else if (control >= 0x80) {
    const unsigned mode = (control >> 5) & 3;
    const size_t headerSize = mode >= 2 ? 6 : 5;
    if (in_.ensureSmall(headerSize) < headerSize) Fail(ErrorKind::DataError, "LZMA2 data is truncated");
    if (control < needLevel_) Fail(ErrorKind::DataError, "LZMA2 chunk lacks a required reset");
    needLevel_ = 0;
    const uint8_t* h = in_.data();
    chunkUnpacked_ = ((control & 0x1Fu) << 16) + ((static_cast<uint32_t>(h[1]) << 8) | h[2]) + 1;
    chunkPacked_ = ((static_cast<uint32_t>(h[3]) << 8) | h[4]) + 1;
    if (mode == 3) {
      resetDictionary();
    } else {
      fillHoles();
    }
    if (mode >= 2) {
      LzmaProperties props;
      if (!DecodeLiteralProperties(h[5], props) || props.lc + props.lp > 4) {
        Fail(ErrorKind::DataError, "Invalid LZMA2 chunk properties");
      }
      dec_.setProperties(props);
    }
    if (mode >= 1) dec_.resetState();
    dec_.resetRangeCoder();
    in_.consume(headerSize);
    phase_ = Phase::Lzma;
  } else {
    Fail(ErrorKind::DataError, "Invalid LZMA2 control byte " + std::to_string(control));
  }
  if (chunkUnpacked_ > left_) Fail(ErrorKind::DataError, "LZMA2 data is longer than its stated size");
}

void Lzma2Stream::decodeStored() {
  const size_t room = std::min<size_t>(chunkUnpacked_, dec_.windowSize() - dec_.position());
  size_t n;
  if (in_.size() > 0) {
    n = std::min(room, in_.size());
    dec_.appendUncompressed(in_.data(), n);
    in_.consume(n);
  } else {
    // Nothing buffered: read the stored bytes straight into the window, saving
    // a copy of data that is only copied anyway.
    n = in_.readDirect(dec_.appendTarget(), room);
    if (n == 0) Fail(ErrorKind::DataError, "LZMA2 stored chunk is truncated");
    dec_.appended(n);
  }
  chunkUnpacked_ -= static_cast<uint32_t>(n);
  left_ -= n;
  if (chunkUnpacked_ == 0) phase_ = Phase::Control;
}

size_t Lzma2Stream::passStored(const uint8_t*& data, size_t maxSize) {
  // Stored data is read in large blocks and gathered across chunk headers into
  // one piece, so that the file sees large writes as from a Copy folder.
  if (!stage_) stage_.reset(new uint8_t[kPassThroughBuffer]);
  const size_t limit = std::min(maxSize, kPassThroughBuffer);
  size_t fill = 0;
  for (;;) {
    if (phase_ == Phase::Stored) {
      if (in_.size() == 0 && in_.refill() == 0) Fail(ErrorKind::DataError, "LZMA2 stored chunk is truncated");
      if (dec_.position() == dec_.windowSize()) dec_.wrap();
      const size_t pos = dec_.position();
      const size_t n = std::min({limit - fill, in_.size(), static_cast<size_t>(chunkUnpacked_), dec_.windowSize() - pos});
      rememberHole(pos, n);
      std::memcpy(stage_.get() + fill, in_.data(), n);
      in_.consume(n);
      dec_.skip(n);
      chunkUnpacked_ -= static_cast<uint32_t>(n);
      left_ -= n;
      fill += n;
      if (chunkUnpacked_ == 0) phase_ = Phase::Control;
    }
    if (fill == limit || left_ == 0) break;
    if (phase_ == Phase::Control) {
      // Only a stored chunk that keeps the dictionary continues the piece.
      if (in_.ensure(kStoredHeaderSize) == 0 || in_.data()[0] != 2) break;
      readControl();
    }
  }
  delivered_ = dec_.position();
  data = stage_.get();
  return fill;
}

void Lzma2Stream::rememberHole(size_t pos, size_t n) {
  const uint64_t outputPos = unpackSize_ - left_;
  const uint64_t sourceOffset = in_.sourceOffset();
  Hole* last = holes_.empty() ? nullptr : &holes_.back();
  if (last && last->windowPos + last->size == pos && last->sourceOffset + last->size == sourceOffset) {
    last->size += n;
  } else {
    holes_.push_back({pos, outputPos, sourceOffset, n});
  }
  // Holes the window has moved past can no longer be reached.
  const uint64_t reach = outputPos + n > dec_.windowSize() ? outputPos + n - dec_.windowSize() : 0;
  while (holes_.front().outputPos + holes_.front().size <= reach) holes_.pop_front();
}

void Lzma2Stream::fillHoles() {
  // An LZMA chunk may reach back a whole window: what of the stored bytes is
  // still within it goes into the window now.
  const uint64_t outputPos = unpackSize_ - left_;
  const uint64_t reach = outputPos > dec_.windowSize() ? outputPos - dec_.windowSize() : 0;
  for (const Hole& h : holes_) {
    const uint64_t skip = reach > h.outputPos ? std::min<uint64_t>(reach - h.outputPos, h.size) : 0;
    in_.source().readAgain(h.sourceOffset + skip, dec_.mutableWindow() + h.windowPos + skip,
                           h.size - static_cast<size_t>(skip));
  }
  holes_.clear();
}

void Lzma2Stream::decodeLzma() {
  const size_t pos = dec_.position();
  const size_t limit = pos + std::min<size_t>(chunkUnpacked_, dec_.windowSize() - pos);
  const bool final = in_.size() >= chunkPacked_;
  const size_t avail = final ? chunkPacked_ : in_.size();
  LzmaDecoder::Result r = dec_.decode(in_.data(), avail, final, limit);
  in_.consume(r.consumed);
  chunkPacked_ -= static_cast<uint32_t>(r.consumed);
  const size_t produced = dec_.position() - pos;
  chunkUnpacked_ -= static_cast<uint32_t>(produced);
  left_ -= produced;
  if (r.status == LzmaDecoder::Status::EndMark) Fail(ErrorKind::DataError, "LZMA2 chunk holds an end marker");
  if (chunkUnpacked_ == 0) {
    if (dec_.pendingMatch()) Fail(ErrorKind::DataError, "LZMA2 chunk ends inside a match");
    // The range coder's last bytes need not all have been read: skip them.
    while (chunkPacked_ > 0) {
      size_t have = in_.ensure(1);
      if (have == 0) Fail(ErrorKind::DataError, "LZMA2 chunk is truncated");
      size_t n = std::min<size_t>(have, chunkPacked_);
      in_.consume(n);
      chunkPacked_ -= static_cast<uint32_t>(n);
    }
    phase_ = Phase::Control;
    return;
  }
  if (r.status == LzmaDecoder::Status::NeedsInput) {
    size_t before = in_.size();
    if (in_.refill() == before && in_.sourceEnded()) Fail(ErrorKind::DataError, "LZMA2 chunk is truncated");
  }
}

}  // namespace qm::archive
