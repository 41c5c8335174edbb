// Code marks (breakpoints, the debugger's step and run-to targets) in the decoded blocks.
// A block ends before a marked address, so a marked instruction is always the first of
// its block (Block::marked), and the loop asks the hooks at a marked block's entry and
// before each instruction it hands to the reference loop, as the reference loop asks them
// before a marked instruction: nothing inside a block needs looking at. The marks note
// when they changed since the blocks were split at them (CodeMarks::Changed; RefreshBlocks
// drops the blocks then), so a mark set or removed splits or joins blocks again.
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

// What the loop does with the instruction at a block's entry, after the hooks.
enum class MarkEntry : uint8_t {
  Unmarked,   // no mark there (or none armed): the loop goes on, nothing was written
  GoOn,       // the hooks, asked with the bookkeeping written, let the loop go on
  Reference,  // the hooks raised LoopAttention, moved EIP or changed the marks: the
              // reference loop runs the instruction at the (new) address, as after a fetch
  Stop,       // the hooks stopped the run before it: LoopExit::Paused, nothing run
};

// Before the instruction at `eip` (a marked block's entry, or the next instruction the
// reference loop is to run, inside the code memory or not): what FetchUnlessMarked does
// for a marked address. `eip` becomes the address the hooks left in EIP. Out of line: the
// loop calls it only off its hot path.
MarkEntry EnterBlock(Cpu& m, uint32_t& eip);

}  // namespace zavik
