/*
 * Implements the shared stream plumbing: a copying fallback for peek(), bounded reads of one
 * packed byte range with re-reading of bytes already handed out, the refillable input buffer
 * decoders pull from, and an exact-read helper. PackStream advances offset_ and left_ together,
 * and InputBuffer counts every source byte in taken_ so that sourceOffset() stays right after its
 * bytes move to the front.
 */
#include "archive/streams.h"

#include <algorithm>
#include <cstring>

#include "archive/archive_error.h"

namespace qm::archive {

size_t InStream::peek(const uint8_t*& data, size_t maxSize) {
  constexpr size_t kPeekBufferSize = 1 << 18;
  if (!peekBuffer_) peekBuffer_.reset(new uint8_t[kPeekBufferSize]);
  data = peekBuffer_.get();
  // Each call reads into the same buffer, so the previous peek's data is overwritten.
  return read(peekBuffer_.get(), std::min(maxSize, kPeekBufferSize));
}

void InStream::readAgain(uint64_t, uint8_t*, size_t) {
  Fail(ErrorKind::DataError, "Decoded data cannot be read a second time");
}

size_t MemoryFile::readAt(uint64_t offset, uint8_t* dst, size_t size) {
  if (offset >= size_) return 0;
  size_t n = static_cast<size_t>(std::min<uint64_t>(size, size_ - offset));
  std::memcpy(dst, data_ + offset, n);
  return n;
}

size_t PackStream::read(uint8_t* dst, size_t size) {
  size_t want = static_cast<size_t>(std::min<uint64_t>(size, left_));
  if (want == 0) return 0;
  size_t got = file_.readAt(offset_, dst, want);
  // readAt returns 0 here only when the file is shorter than the recorded packed size, since want
  // is above zero.
  if (got == 0) {
    Fail(ErrorKind::DataError,
         "The archive ends inside packed data at offset " + std::to_string(offset_));
  }
  offset_ += got;
  left_ -= got;
  return got;
}

void PackStream::readAgain(uint64_t offset, uint8_t* dst, size_t size) {
  // offset_ - start_ is the bytes read so far; the checks are ordered so the subtraction cannot
  // underflow, e.g. 100 bytes read, offset 90 and size 20 fails because 20 > 10.
  if (offset > offset_ - start_ || size > offset_ - start_ - offset || file_.readAt(start_ + offset, dst, size) != size) {
    Fail(ErrorKind::DataError, "Packed data cannot be read a second time");
  }
}

InputBuffer::InputBuffer(InStream& source, size_t capacity)
    : source_(source), buf_(new uint8_t[capacity]), capacity_(capacity) {}

size_t InputBuffer::refill() {
  if (begin_ > 0) {
    std::memmove(buf_.get(), buf_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  while (!ended_ && end_ < capacity_) {
    size_t got = source_.read(buf_.get() + end_, capacity_ - end_);
    if (got == 0) {
      ended_ = true;
      break;
    }
    end_ += got;
    taken_ += got;
  }
  return size();
}

bool InputBuffer::takeByte(uint8_t& b) {
  if (begin_ == end_ && refill() == 0) return false;
  b = buf_[begin_++];
  return true;
}

size_t InputBuffer::ensureSmall(size_t n) {
  if (size() >= n) return size();
  // Compacts only when n bytes cannot fit past begin_, e.g. capacity 65536, begin_ 65530 and n 8.
  if (capacity_ - begin_ < n) {
    std::memmove(buf_.get(), buf_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  while (!ended_ && size() < n) {
    // Asks only for the missing bytes, leaving the rest of the source to readDirect().
    size_t got = source_.read(buf_.get() + end_, n - size());
    if (got == 0) {
      ended_ = true;
      break;
    }
    end_ += got;
    taken_ += got;
  }
  return size();
}

size_t InputBuffer::readDirect(uint8_t* dst, size_t size) {
  // Once the source has returned 0 it is not asked again.
  if (ended_ || size == 0) return 0;
  size_t got = source_.read(dst, size);
  if (got == 0) ended_ = true;
  taken_ += got;
  return got;
}

void ReadExact(InStream& in, uint8_t* dst, size_t size, const char* what) {
  while (size > 0) {
    size_t got = in.read(dst, size);
    if (got == 0) Fail(ErrorKind::DataError, std::string("Unexpected end of ") + what);
    dst += got;
    size -= got;
  }
}

}  // namespace qm::archive
