// Building the decoded blocks: the cache per code address, and the decoders of the two
// rule sets, each of which gives the decoded form of the instruction at an address.
#pragma once

#include <cstdint>

#include "core/blocks/decoded.h"
#include "core/cpu.h"

namespace zavik {

// The longest block: a block ends earlier at a control transfer or a general handler.
inline constexpr int MaxBlockLength = 64;

// Drops the decoded blocks when the code memory, the tables or the comparison trace
// changed since they were decoded.
void RefreshBlocks(Cpu& m);

// The block that starts at `eip` (inside the code memory, no prefix active), decoded the
// first time it is asked for.
Block& BlockAt(Cpu& m, uint32_t eip);
// The block at `eip` after `previous` (or nullptr) when neither of its links leads to
// `eip`, which becomes its newer link; nullptr when `eip` is past the code memory.
Block* FindBlockAfter(Cpu& m, Block* previous, uint32_t eip);

// The block at `eip`, through the links of `previous` (or nullptr) to the blocks that last
// followed it; nullptr when `eip` is past the code memory.
inline Block* BlockAfter(Cpu& m, Block* previous, uint32_t eip) {
  if (previous != nullptr) [[likely]] {
    if (previous->nextAt[0] == eip) return previous->next[0];
    if (previous->nextAt[1] == eip) return previous->next[1];
  }
  return FindBlockAfter(m, previous, eip);
}

// What a decoder gives for one instruction: its decoded form, and whether the block goes
// on after it (false after a control transfer or a general handler).
struct DecodeResult {
  DecodedOp op;
  bool goesOn = false;
};

// The instruction at `addr` for the 80386 profile (core/blocks/i386_decode.cpp), after the
// instructions `before` of its block (a prefix among them applies to it).
DecodeResult DecodeI386(const Cpu& m, uint32_t addr, const std::vector<DecodedOp>& before);
// The instruction at `addr` for the legacy rules (core/blocks/legacy_decode.cpp).
DecodeResult DecodeLegacy(const Cpu& m, uint32_t addr);

// Gives the flag-setting instruction before a block's closing Jcc the form that runs
// both (core/blocks/i386_fused.cpp), when it has one.
void FuseBranches(Block& block);

// The general form: the handler the tables pick for the bytes at `addr`, with no prefix
// active; it ends the block.
DecodeResult DecodeGeneral(const Cpu& m, uint32_t addr);

}  // namespace zavik
