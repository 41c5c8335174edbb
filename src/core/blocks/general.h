// The way out of the decoded forms: RunGeneral puts the loop's bookkeeping in place for
// the instruction (InstrStart, EIP one past its first byte, its bytes in InstrBytes, the
// trace ring up to it, the count of those before it) and runs its general handler, exactly
// as the reference loop does. A decoded form takes it for everything but its fast path,
// before it has changed anything.
#pragma once

#include <cstring>

#include "core/blocks/decoded.h"
#include "core/cpu.h"
#include "core/hot.h"

namespace zavik {

// Brings the trace ring, the count, InstrStart, EIP and InstrBytes to the entry of `op`,
// an instruction of the running block.
void SyncToInstruction(Cpu& m, const DecodedOp& op);

// Runs `op` through its general handler.
uint32_t RunGeneral(Cpu& m, const DecodedOp& op);

// The address after `op`.
ZAVIK_HOT uint32_t FallThrough(const DecodedOp& op) { return op.addr + op.length; }

// How a decoded form that does not transfer control ends: it passes control to the next
// decoded form of the block, a tail call in an optimised build, so that a block runs as
// one chain of jumps from form to form. Without the optimisation the chain nests as deep
// as the block is long, which MaxBlockLength bounds.
ZAVIK_HOT uint32_t Continue(Cpu& m, const DecodedOp& op) {
  const DecodedOp& next = (&op)[1];
  return next.run(m, next);
}

// The end mark of a block whose last instruction goes on: the address after it.
inline uint32_t EndOfBlock(Cpu& /*m*/, const DecodedOp& op) { return op.addr; }

// Copies the instruction window at `addr` (inside the code memory) to InstrBytes.
ZAVIK_HOT void FetchBytes(Cpu& m, uint32_t addr) {
  std::memcpy(m.InstrBytes.data(), m.CodeMemory.data() + addr, sizeof m.InstrBytes);
}

}  // namespace zavik
