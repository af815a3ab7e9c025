// Turns a folder's coder graph into a chain of streams whose end is the folder's
// unpacked output.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "archive/aes_stream.h"
#include "archive/archive_database.h"
#include "archive/streams.h"

namespace qm::archive {

struct ReaderLimits {
  uint64_t maxWindow;           // largest decoder window or buffer
  uint64_t maxHeaderSize;       // largest header, packed or unpacked
  unsigned maxKeyCyclesPower;   // largest 7zAES hash round count (power of two)
  // What the folders decoded side by side may hold together (their windows,
  // models and buffers); a larger folder is decoded alone.
  uint64_t parallelMemory;

  // What a process of this bitness can afford.
  static ReaderLimits ForThisProcess();
};

// Supplies the AES key of an encrypted folder, asking for a password when needed.
class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual AesKey key(const AesParameters& params) = 0;
};

// A readable name of a method id, for messages.
std::string MethodName(uint64_t method);

// About how much memory decoding a folder holds.
uint64_t FolderMemory(const Folder& folder, const ReaderLimits& limits);

class FolderDecoder {
 public:
  FolderDecoder(RandomAccessFile& file, const StreamsInfo& streams, size_t folderIndex, const ReaderLimits& limits,
                KeySource* keys);
  ~FolderDecoder();
  InStream& output() { return *output_; }

 private:
  InStream& buildOutput(uint32_t outIndex, unsigned depth);
  InStream& buildInput(uint32_t inIndex, unsigned depth);
  InStream& adopt(std::unique_ptr<InStream> stream);
  uint64_t window(uint64_t dictionarySize, uint64_t unpackSize, const char* method) const;

  RandomAccessFile& file_;
  const StreamsInfo& streams_;
  const Folder& folder_;
  const ReaderLimits& limits_;
  KeySource* keys_;
  std::vector<uint32_t> firstIn_, firstOut_;  // per coder
  std::vector<bool> used_;                    // per coder: already part of the chain
  std::vector<std::unique_ptr<InStream>> owned_;
  InStream* output_ = nullptr;
};

}  // namespace qm::archive
