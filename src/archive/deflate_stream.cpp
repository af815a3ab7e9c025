#include "archive/deflate_stream.h"

#include <zlib.h>

#include <algorithm>
#include <string>

#include "archive/archive_error.h"

namespace qm::archive {

struct DeflateStream::Inflater {
  z_stream zs{};
  bool ended = false;
  ~Inflater() { inflateEnd(&zs); }
};

DeflateStream::DeflateStream(InStream& source, uint64_t unpackSize)
    : in_(source), z_(new Inflater), left_(unpackSize) {
  if (inflateInit2(&z_->zs, -15) != Z_OK) Fail(ErrorKind::OutOfMemory, "Cannot start the Deflate decoder");
}

DeflateStream::~DeflateStream() = default;

size_t DeflateStream::read(uint8_t* dst, size_t size) {
  if (left_ == 0 || size == 0) return 0;
  z_stream& zs = z_->zs;
  const uInt want = static_cast<uInt>(std::min<uint64_t>({size, left_, 1u << 30}));
  zs.next_out = dst;
  zs.avail_out = want;
  while (zs.avail_out == want) {
    if (z_->ended) Fail(ErrorKind::DataError, "Deflate data ends before its stated size");
    if (in_.size() == 0) in_.refill();
    // zlib may still hold output from the last call: run it even without input.
    const size_t offered = std::min<size_t>(in_.size(), 1u << 30);
    zs.next_in = const_cast<Bytef*>(in_.data());
    zs.avail_in = static_cast<uInt>(offered);
    int ret = inflate(&zs, Z_NO_FLUSH);
    in_.consume(offered - zs.avail_in);
    if (ret == Z_STREAM_END) {
      z_->ended = true;
    } else if (ret == Z_BUF_ERROR) {
      if (offered == 0 && in_.sourceEnded()) Fail(ErrorKind::DataError, "Deflate data is truncated");
    } else if (ret != Z_OK) {
      Fail(ErrorKind::DataError, std::string("Deflate data is damaged: ") + (zs.msg ? zs.msg : "unknown error"));
    }
  }
  size_t produced = want - zs.avail_out;
  left_ -= produced;
  return produced;
}

size_t CopyStream::read(uint8_t* dst, size_t size) {
  size_t want = static_cast<size_t>(std::min<uint64_t>(size, left_));
  if (want == 0) return 0;
  size_t got = source_.read(dst, want);
  if (got == 0) Fail(ErrorKind::DataError, "Stored data is truncated");
  left_ -= got;
  return got;
}

}  // namespace qm::archive
