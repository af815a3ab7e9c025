// Fuzz target over the branch converters: the first byte chooses the converter
// and the next four its start offset; the rest is converted whole and in pieces
// of the sizes the following bytes give, which must agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "archive/filters.h"

namespace {

using namespace qm::archive;

std::unique_ptr<Filter> Make(uint8_t which, uint32_t start) {
  switch (which % 8) {
    case 0: return std::make_unique<BranchFilter>(DecodeArm, start & ~3u);
    case 1: return std::make_unique<BranchFilter>(DecodeArmThumb, start & ~1u);
    case 2: return std::make_unique<BranchFilter>(DecodePowerPc, start & ~3u);
    case 3: return std::make_unique<BranchFilter>(DecodeSparc, start & ~3u);
    case 4: return std::make_unique<BranchFilter>(DecodeIa64, start & ~15u);
    case 5: return std::make_unique<BranchFilter>(DecodeRiscV, start & ~1u);
    case 6: return std::make_unique<Arm64Filter>(start & ~3u);
    default: return std::make_unique<X86Filter>();
  }
}

// The converter's contract: decode() settles a prefix, the rest is offered again
// with what follows; at the end what is left passes unchanged.
std::vector<uint8_t> Run(Filter& f, std::vector<uint8_t> data, const uint8_t* pieces, size_t pieceCount) {
  size_t settled = 0, offered = 0, k = 0;
  while (offered < data.size()) {
    const size_t step = pieceCount ? 1 + pieces[k++ % pieceCount] % 97 : data.size();
    offered = offered + step < data.size() ? offered + step : data.size();
    settled += f.decode(data.data() + settled, offered - settled);
  }
  return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const uint32_t start = data[1] | (data[2] << 8) | (data[3] << 16) | (static_cast<uint32_t>(data[4]) << 24);
  const std::vector<uint8_t> body(data + 5, data + size);
  auto whole = Make(data[0], start);
  auto pieces = Make(data[0], start);
  if (Run(*whole, body, nullptr, 0) != Run(*pieces, body, data + 5, body.size() > 16 ? 16 : body.size())) std::abort();
  return 0;
}
