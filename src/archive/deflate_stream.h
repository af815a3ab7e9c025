// Deflate (raw, as 7z stores it), decoded with zlib.
#pragma once

#include <cstdint>
#include <memory>

#include "archive/streams.h"

namespace qm::archive {

class DeflateStream : public InStream {
 public:
  DeflateStream(InStream& source, uint64_t unpackSize);
  ~DeflateStream() override;
  size_t read(uint8_t* dst, size_t size) override;

 private:
  struct Inflater;
  InputBuffer in_;
  std::unique_ptr<Inflater> z_;
  uint64_t left_;
};

// Passes a stored stream through, checking its length.
class CopyStream : public InStream {
 public:
  CopyStream(InStream& source, uint64_t size) : source_(source), left_(size) {}
  size_t read(uint8_t* dst, size_t size) override;

 private:
  InStream& source_;
  uint64_t left_;
};

}  // namespace qm::archive
