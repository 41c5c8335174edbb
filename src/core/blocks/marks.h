// Code marks (breakpoints, the debugger's step and run-to targets) in the decoded blocks.
// A block ends before a marked address, so a marked instruction is always the first of
// its block (Block::marked). The loop never runs a marked block: it finds no block there
// and hands the instruction to the reference loop, asking the hooks first as the reference
// loop asks them before a marked instruction; so nothing inside a block, and no block's
// entry, needs looking at on the blocks' own path. The marks note when they changed since
// the blocks were split at them (CodeMarks::Changed; RefreshBlocks drops the blocks then),
// so a mark set or removed splits or joins blocks again.
//
// A block's later instructions are reached only from its first: a decoded form that leaves
// the block's straight line goes through its general handler, which ends the block, and
// the reference loop that runs what a short budget leaves of a block runs only its first
// instructions. So a mark at the entry is all the loop must see.
#pragma once

#include <cstdint>
#include <vector>

#include "core/cpu.h"
#include "core/hot.h"

namespace zavik {

// True when a code mark is at `addr` (inside the code memory): a block that has reached it
// ends before it, and the block that starts there notes it.
ZAVIK_HOT bool MarkedAt(const Cpu& m, uint32_t addr) {
  return m.codeMarks.Armed() && m.codeMarks.data()[addr] != 0;
}

// A block that ends before a mark right after folded prefix bytes (PrefixByte, core/blocks/
// i386_prefixed_forms.h) leaves their instruction to the next: the first of those bytes
// takes its general form instead, which ends the block and puts the prefixes in force
// through their handlers, as the reference loop runs them; the bytes after it go.
void UnfoldBeforeMark(const Cpu& m, std::vector<DecodedOp>& ops);

// Before the instruction at `eip` that the loop hands to the reference loop (a marked
// block's entry among them; inside the code memory or not): what FetchUnlessMarked does
// for a marked address. True when the hooks stopped the run before it (LoopExit::Paused,
// nothing run); otherwise `eip` is the address the hooks left in EIP, and the reference
// loop runs the instruction there, with whatever the hooks asked for after it.
// The test of the armed marks is inline: the reference loop's path runs every repetition of a
// string instruction.
bool StopsAtArmedMark(Cpu& m, uint32_t& eip);
ZAVIK_HOT bool StopsAtMark(Cpu& m, uint32_t& eip) { return m.codeMarks.Armed() && StopsAtArmedMark(m, eip); }

}  // namespace zavik
