// Code marks (breakpoints, the debugger's step and run-to targets) in the decoded blocks.
// A block ends before a marked address, so a marked instruction is always the first of
// its block, and the loop asks the hooks at a block's entry, as the reference loop asks
// them before a marked instruction: nothing inside a block needs looking at. The cache
// remembers the marks it was decoded under (CodeMarks::Version; RefreshBlocks drops the
// blocks when they changed), so a mark set or removed splits or joins blocks again.
//
// A block's later instructions are reached only from its first: a decoded form that leaves
// the block's straight line goes through its general handler, which ends the block, and
// the reference loop that runs what a short budget leaves of a block runs only its first
// instructions. So a mark at the entry is all the loop must see.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/hot.h"

namespace zavik {

// True when a block that has reached `addr` (inside the code memory) ends before it.
ZAVIK_HOT bool EndsBeforeMark(const Cpu& m, uint32_t addr) {
  return m.codeMarks.Armed() && m.codeMarks.data()[addr] != 0;
}

// What the loop does with the instruction at a block's entry.
enum class MarkEntry : uint8_t {
  Unmarked,   // no mark there (or none armed): the blocks run it, nothing was written
  GoOn,       // the hooks, asked with the bookkeeping written, let the blocks run it
  Reference,  // the hooks raised LoopAttention, moved EIP or changed the marks: the
              // reference loop runs the instruction at the (new) address, as after a fetch
  Stop,       // the hooks stopped the run before it: LoopExit::Paused, nothing run
};

// The marked case of EnterBlock: the loop's bookkeeping brought to the state the reference
// loop has before the instruction at `eip`, then the hooks asked about it.
MarkEntry AskAtMark(Cpu& m, uint32_t& eip);

// Before the instruction at `eip`, at a block's entry, whether or not inside the code
// memory: what FetchUnlessMarked does for a marked address. `eip` becomes the address the
// hooks left in EIP.
ZAVIK_HOT MarkEntry EnterBlock(Cpu& m, uint32_t& eip) {
  const CodeMarks& marks = m.codeMarks;
  if (!marks.Armed()) [[likely]] return MarkEntry::Unmarked;
  const bool marked = eip < m.CodeMemory.size ? marks.data()[eip] != 0 : marks.MarkedPastCode(eip);
  if (!marked) [[likely]] return MarkEntry::Unmarked;
  return AskAtMark(m, eip);
}

}  // namespace zavik
