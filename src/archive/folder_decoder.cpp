#include "archive/folder_decoder.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "archive/archive_error.h"
#include "archive/bcj2_stream.h"
#include "archive/bzip2_decoder.h"
#include "archive/deflate_stream.h"
#include "archive/filters.h"
#include "archive/lzma_stream.h"
#include "archive/ppmd_decoder.h"

namespace qm::archive {

ReaderLimits ReaderLimits::ForThisProcess() {
  ReaderLimits limits;
  if (sizeof(void*) == 4) {
    // A 32-bit process has 2 GiB of address space, fragmented by DLLs and the
    // caller's own memory: a 1 GiB window is the most worth trying.
    limits.maxWindow = uint64_t{1} << 30;
    limits.maxHeaderSize = uint64_t{256} << 20;
    limits.parallelMemory = uint64_t{512} << 20;
  } else {
    limits.maxWindow = uint64_t{4} << 30;
    limits.maxHeaderSize = uint64_t{1} << 30;
    limits.parallelMemory = uint64_t{2} << 30;
  }
  limits.maxKeyCyclesPower = 24;
  return limits;
}

std::string MethodName(uint64_t method) {
  struct Known {
    uint64_t id;
    const char* name;
  };
  static const Known kKnown[] = {
      {method::kCopy, "Copy"},      {method::kDelta, "Delta"},       {method::kArm64, "ARM64"},
      {method::kLzma2, "LZMA2"},    {method::kLzma, "LZMA"},         {method::kBcjX86, "BCJ"},
      {method::kBcj2, "BCJ2"},      {method::kDeflate, "Deflate"},   {method::kAes, "7zAES"},
      {method::kRiscV, "RISCV"},    {0x020302, "Swap2"},             {0x020304, "Swap4"},
      {method::kPowerPc, "PPC"},    {method::kIa64, "IA64"},         {method::kArm, "ARM"},
      {method::kArmThumb, "ARMT"},  {method::kSparc, "SPARC"},       {method::kPpmd, "PPMD"},
      {0x040109, "Deflate64"},      {method::kBzip2, "BZip2"},       {0x04F71101, "Zstandard"},
  };
  char hex[24];
  std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(method));
  for (const Known& k : kKnown) {
    if (k.id == method) return std::string(k.name) + " (" + hex + ")";
  }
  return std::string("method ") + hex;
}

namespace {

// The optional start offset of a branch converter: the stream position its
// first byte had when it was converted, a multiple of the instruction size.
uint32_t StartOffset(const Coder& coder, uint32_t alignment) {
  const std::vector<uint8_t>& p = coder.properties;
  if (p.empty()) return 0;
  if (p.size() != 4) Fail(ErrorKind::BadArchive, "Invalid " + MethodName(coder.method) + " coder properties");
  const uint32_t start = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
  if (start % alignment != 0) Fail(ErrorKind::BadArchive, "Invalid " + MethodName(coder.method) + " start offset");
  return start;
}

}  // namespace

uint64_t FolderMemory(const Folder& folder, const ReaderLimits& limits) {
  // Buffers between the coders and towards the reader.
  uint64_t total = uint64_t{1} << 20;
  uint32_t out = 0;
  for (const Coder& c : folder.coders) {
    const uint64_t size = out < folder.unpackSizes.size() ? folder.unpackSizes[out] : 0;
    out += c.numOutStreams;
    const std::vector<uint8_t>& p = c.properties;
    uint64_t dict = 0;
    if (c.method == method::kLzma && p.size() >= 5) {
      dict = p[1] | (p[2] << 8) | (p[3] << 16) | (static_cast<uint64_t>(p[4]) << 24);
    } else if (c.method == method::kLzma2 && p.size() == 1 && p[0] <= 40) {
      dict = Lzma2DictionarySize(p[0]);
    } else if (c.method == method::kPpmd && p.size() == 5) {
      total += p[1] | (p[2] << 8) | (p[3] << 16) | (static_cast<uint64_t>(p[4]) << 24);
    } else if (c.method == method::kBzip2) {
      total += uint64_t{6} << 20;
    }
    total += std::min({dict, size, limits.maxWindow});
  }
  return total;
}

FolderDecoder::FolderDecoder(RandomAccessFile& file, const StreamsInfo& streams, size_t folderIndex,
                             const ReaderLimits& limits, KeySource* keys)
    : file_(file), streams_(streams), folder_(streams.folders.at(folderIndex)), limits_(limits), keys_(keys) {
  uint32_t in = 0, out = 0;
  for (const Coder& c : folder_.coders) {
    firstIn_.push_back(in);
    firstOut_.push_back(out);
    in += c.numInStreams;
    out += c.numOutStreams;
  }
  used_.assign(folder_.coders.size(), false);
  output_ = &buildOutput(folder_.mainOutput, 0);
}

FolderDecoder::~FolderDecoder() {
  // Consumers before their sources: the streams were adopted sources first.
  while (!owned_.empty()) owned_.pop_back();
}

InStream& FolderDecoder::adopt(std::unique_ptr<InStream> stream) {
  owned_.push_back(std::move(stream));
  return *owned_.back();
}

uint64_t FolderDecoder::window(uint64_t dictionarySize, uint64_t unpackSize, const char* method) const {
  // A window larger than the whole output is never used.
  uint64_t size = std::min(dictionarySize, unpackSize);
  if (size > limits_.maxWindow) {
    Fail(ErrorKind::OutOfMemory, std::string("The ") + method + " dictionary of " + std::to_string(size >> 20) +
                                     " MiB is larger than this process can hold");
  }
  return size;
}

InStream& FolderDecoder::buildInput(uint32_t inIndex, unsigned depth) {
  for (const BindPair& bp : folder_.bindPairs) {
    if (bp.inIndex == inIndex) return buildOutput(bp.outIndex, depth + 1);
  }
  for (size_t k = 0; k < folder_.packedStreams.size(); ++k) {
    if (folder_.packedStreams[k] == inIndex) {
      const size_t pack = folder_.firstPackStream + k;
      return adopt(std::make_unique<PackStream>(file_, streams_.packOffsets.at(pack), streams_.packSizes.at(pack)));
    }
  }
  Fail(ErrorKind::BadArchive, "A coder input of a folder is fed by nothing");
}

InStream& FolderDecoder::buildOutput(uint32_t outIndex, unsigned depth) {
  size_t ci = 0;
  while (ci + 1 < folder_.coders.size() && firstOut_[ci + 1] <= outIndex) ++ci;
  const Coder& coder = folder_.coders[ci];
  if (outIndex >= folder_.unpackSizes.size() || depth > folder_.coders.size() || used_[ci]) {
    Fail(ErrorKind::BadArchive, "A folder's coders are bound in a loop");
  }
  used_[ci] = true;
  if (coder.numOutStreams != 1) Fail(ErrorKind::UnsupportedMethod, "Unsupported coder with several outputs");
  const uint64_t unpackSize = folder_.unpackSizes[outIndex];
  const std::vector<uint8_t>& props = coder.properties;

  auto single = [&]() -> InStream& {
    if (coder.numInStreams != 1) Fail(ErrorKind::BadArchive, "Wrong input count for " + MethodName(coder.method));
    return buildInput(firstIn_[ci], depth);
  };

  switch (coder.method) {
    case method::kCopy:
      return adopt(std::make_unique<CopyStream>(single(), unpackSize));
    case method::kLzma: {
      LzmaProperties lp = ParseLzmaProperties(props.data(), props.size());
      InStream& in = single();
      return adopt(std::make_unique<LzmaStream>(in, lp, unpackSize, window(lp.dictionarySize, unpackSize, "LZMA")));
    }
    case method::kLzma2: {
      if (props.size() != 1) Fail(ErrorKind::BadArchive, "Invalid LZMA2 coder properties");
      uint64_t dict = Lzma2DictionarySize(props[0]);
      InStream& in = single();
      return adopt(std::make_unique<Lzma2Stream>(in, unpackSize, window(dict, unpackSize, "LZMA2")));
    }
    case method::kBcjX86:
      if (!props.empty()) Fail(ErrorKind::UnsupportedMethod, "BCJ with a start offset is not supported");
      return adopt(std::make_unique<FilterStream>(single(), std::make_unique<X86Filter>()));
    case method::kArm64:
      return adopt(std::make_unique<FilterStream>(single(), std::make_unique<Arm64Filter>(StartOffset(coder, 4))));
    case method::kArm:
    case method::kArmThumb:
    case method::kPowerPc:
    case method::kSparc:
    case method::kIa64:
    case method::kRiscV: {
      struct Converter {
        uint64_t method;
        BranchConverter convert;
        uint32_t alignment;
      };
      static const Converter kConverters[] = {
          {method::kArm, DecodeArm, 4},     {method::kArmThumb, DecodeArmThumb, 2}, {method::kPowerPc, DecodePowerPc, 4},
          {method::kSparc, DecodeSparc, 4}, {method::kIa64, DecodeIa64, 16},        {method::kRiscV, DecodeRiscV, 2},
      };
      const Converter& c = *std::find_if(std::begin(kConverters), std::end(kConverters),
                                         [&](const Converter& k) { return k.method == coder.method; });
      return adopt(std::make_unique<FilterStream>(single(), std::make_unique<BranchFilter>(c.convert, StartOffset(coder, c.alignment))));
    }
    case method::kDelta:
      if (props.size() != 1) Fail(ErrorKind::BadArchive, "Invalid Delta coder properties");
      return adopt(std::make_unique<FilterStream>(single(), std::make_unique<DeltaFilter>(props[0] + 1u)));
    case method::kDeflate:
      return adopt(std::make_unique<DeflateStream>(single(), unpackSize));
    case method::kPpmd: {
      const PpmdProperties pp = ParsePpmdProperties(props.data(), props.size());
      // The model's memory is not cut to the output's size: encoder and decoder
      // must run out of it at the same moment.
      if (pp.memorySize > limits_.maxWindow) {
        Fail(ErrorKind::OutOfMemory, "The PPMd model of " + std::to_string(pp.memorySize >> 20) +
                                         " MiB is larger than this process can hold");
      }
      return adopt(std::make_unique<PpmdStream>(single(), pp, unpackSize));
    }
    case method::kBzip2:
      return adopt(std::make_unique<Bzip2Stream>(single(), unpackSize));
    case method::kBcj2: {
      if (coder.numInStreams != 4) Fail(ErrorKind::BadArchive, "Wrong input count for BCJ2");
      InStream& main = buildInput(firstIn_[ci], depth);
      InStream& call = buildInput(firstIn_[ci] + 1, depth);
      InStream& jump = buildInput(firstIn_[ci] + 2, depth);
      InStream& rc = buildInput(firstIn_[ci] + 3, depth);
      return adopt(std::make_unique<Bcj2Stream>(main, call, jump, rc, unpackSize));
    }
    case method::kAes: {
      AesParameters params = ParseAesProperties(props.data(), props.size());
      if (params.cyclesPower != 0x3F && params.cyclesPower > limits_.maxKeyCyclesPower) {
        Fail(ErrorKind::UnsupportedMethod,
             "7zAES key derivation with 2^" + std::to_string(params.cyclesPower) + " rounds is not supported");
      }
      if (!keys_) Fail(ErrorKind::WrongPassword, "The archive is encrypted and no password was given");
      InStream& in = single();
      AesKey key = keys_->key(params);
      return adopt(std::make_unique<AesStream>(in, key, params.iv, unpackSize));
    }
    default:
      Fail(ErrorKind::UnsupportedMethod, "Unsupported compression method " + MethodName(coder.method));
  }
}

}  // namespace qm::archive
