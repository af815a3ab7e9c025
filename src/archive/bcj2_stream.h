// BCJ2: the four-stream x86 branch converter. The main stream holds the code with
// the CALL/JMP/Jcc targets taken out; their absolute targets sit big-endian in the
// call and jump streams, and a range-coded bit per candidate opcode says whether
// its target was taken out.
#pragma once

#include <cstdint>

#include "archive/streams.h"

namespace qm::archive {

class Bcj2Stream : public InStream {
 public:
  Bcj2Stream(InStream& main, InStream& call, InStream& jump, InStream& rangeCoded, uint64_t unpackSize);
  size_t read(uint8_t* dst, size_t size) override;

 private:
  uint32_t readTarget(InputBuffer& from);
  unsigned decodeBit(uint16_t& prob);

  InputBuffer main_, call_, jump_, rc_;
  uint64_t left_;
  uint32_t outPos_ = 0;  // low 32 bits of the output position: targets are 32-bit
  uint8_t prevByte_ = 0;
  uint16_t probs_[2 + 256];
  uint32_t range_ = 0, code_ = 0;
  bool rcStarted_ = false;
  uint8_t pending_[4];  // converted target bytes not yet handed out
  unsigned pendingPos_ = 0, pendingLen_ = 0;
};

}  // namespace qm::archive
