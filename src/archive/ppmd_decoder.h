// PPMd variant H as 7z uses it: a context model of up to `order` preceding bytes
// whose statistics live in one block of `memorySize` bytes (the model starts
// over when it is full), driving a range decoder. Encoder and decoder must
// build the very same model, allocator decisions included, so the model is kept
// exactly as the format defines it: 12-byte units addressed by 32-bit offsets.
//
// All state lives in PpmdDecoder; decode() can stop after any byte and go on
// with the next call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "archive/streams.h"

namespace qm::archive {

struct PpmdProperties {
  unsigned order = 6;
  uint32_t memorySize = 16 << 20;
};

// The 5-byte coder properties: order, then the memory size (little-endian).
// Fails with BadArchive for values outside what the format allows.
PpmdProperties ParsePpmdProperties(const uint8_t* data, size_t size);

class PpmdDecoder {
 public:
  // Allocates the model's memory; fails with OutOfMemory when it cannot.
  PpmdDecoder(const PpmdProperties& props, InStream& source);
  ~PpmdDecoder();
  PpmdDecoder(const PpmdDecoder&) = delete;
  PpmdDecoder& operator=(const PpmdDecoder&) = delete;

  // Decodes size bytes into dst. Fails with DataError on an end marker, damage
  // or data that ends early.
  void decode(uint8_t* dst, size_t size);

 private:
  struct Model;
  std::unique_ptr<Model> model_;
};

class PpmdStream : public InStream {
 public:
  PpmdStream(InStream& source, const PpmdProperties& props, uint64_t unpackSize);
  size_t read(uint8_t* dst, size_t size) override;

 private:
  PpmdDecoder dec_;
  uint64_t left_;
};

}  // namespace qm::archive
