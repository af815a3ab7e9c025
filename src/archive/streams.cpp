#include "archive/streams.h"

#include <algorithm>
#include <cstring>

#include "archive/archive_error.h"

namespace qm::archive {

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
  if (got == 0) {
    Fail(ErrorKind::DataError,
         "The archive ends inside packed data at offset " + std::to_string(offset_));
  }
  offset_ += got;
  left_ -= got;
  return got;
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
  }
  return size();
}

bool InputBuffer::takeByte(uint8_t& b) {
  if (begin_ == end_ && refill() == 0) return false;
  b = buf_[begin_++];
  return true;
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
