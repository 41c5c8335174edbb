// The decoded blocks' loop: looks the block at EIP up (decoding it the first time), runs
// its instructions one after another through their decoded forms, and keeps the loop's
// bookkeeping per block: the count at the block's end; the trace ring, InstrStart, EIP and
// InstrBytes when the loop leaves or hands over to a general handler (RunGeneral), so that
// whatever can look at them sees what the reference loop leaves.
#include <algorithm>

#include "core/blocks/build.h"
#include "core/blocks/flags.h"
#include "core/blocks/general.h"
#include "core/blocks/i386_prefixed_forms.h"
#include "core/loop_steps.h"

namespace zavik {

namespace {

// Writes the trace entries of the running block's instructions [cursor.traced, end).
ZAVIK_HOT void TraceUpTo(Cpu& m, BlockCursor& c, uint32_t end) {
  const DecodedOp* const first = c.first;  // in registers: the ring's stores alias nothing here
  uint32_t next = static_cast<uint32_t>(m.EipTraceNext);
  uint32_t* const ring = m.EipTrace.data();
  for (uint32_t j = c.traced; j < end; ++j) ring[next++ & 127] = first[j].addr;
  m.EipTraceNext = static_cast<int>(next & 127);
  c.traced = end;
}

// Writes what the blocks since the last write left out: the trace entries of their
// instructions (the newest 128 at most, from the newest back), and InstrStart,
// InstrBytes and EIP of the last instruction when a decoded form ran it.
void WriteDeferred(Cpu& m) {
  BlockCache& k = m.blockCache;
  if (k.untraced != 0) {
    const uint32_t end = (static_cast<uint32_t>(m.EipTraceNext) + k.untraced) & 127;
    uint32_t pos = end;
    uint32_t left = std::min<uint32_t>(k.untraced, 128);
    uint32_t r = k.runsNext;
    while (left > 0) {
      r = (r - 1) & 127;
      const BlockCache::TraceRun& run = k.runs[r];
      for (uint32_t j = run.count; j > 0 && left > 0; --j, --left) {
        pos = (pos - 1) & 127;
        m.EipTrace[pos] = run.first[j - 1].addr;
      }
    }
    m.EipTraceNext = static_cast<int>(end);
    k.untraced = 0;
  }
  if (k.lastDecoded != nullptr) {
    m.InstrStart = k.lastDecoded->addr;
    FetchBytes(m, k.lastDecoded->addr);
    m.EIP = k.lastNext;
    k.lastDecoded = nullptr;
  }
}

// The bookkeeping of a block whose first `executed` instructions ran, the last of which
// returned `next`: the count now, the rest noted for WriteDeferred. When the last one
// took its general handler, RunGeneral has put all else in place already, and the block
// is not read again: the handler (a system call) may have replaced the code it came from.
ZAVIK_HOT void FinishBlock(Cpu& m, BlockCursor& c, uint32_t executed, uint32_t next) {
  m.InstrCount = static_cast<int32_t>(c.count0 + executed);
  const DecodedOp* const last = c.first + (executed - 1);
  if (c.general == last) return;
  BlockCache& k = m.blockCache;
  k.runs[k.runsNext] = {c.first + c.traced, executed - c.traced};
  k.runsNext = (k.runsNext + 1) & 127;
  k.untraced += executed - c.traced;
  k.lastDecoded = last;
  k.lastNext = next;
}

}  // namespace

void SyncToInstruction(Cpu& m, const DecodedOp& op) {
  blocks386::Materialize(m);
  WriteDeferred(m);
  BlockCursor& c = m.blockCache.cursor;
  const auto i = static_cast<uint32_t>(&op - c.first);
  TraceUpTo(m, c, i + 1);
  m.InstrCount = static_cast<int32_t>(c.count0 + i);
  m.InstrStart = op.addr;
  m.EIP = op.addr + 1;
  FetchBytes(m, op.addr);
}

uint32_t RunGeneral(Cpu& m, const DecodedOp& op) {
  SyncToInstruction(m, op);
  m.blockCache.cursor.general = &op;
  return op.handler(m, op.addr + 1);
}

namespace {

std::optional<LoopExit> RunBlocksNoting(Cpu& m, int64_t& left) {
  if (RunStops(m.run)) m.LoopAttention = true;
  RefreshBlocks(m);
  uint32_t eip = m.EIP;
  // A prefix becomes active only through a handler that raises LoopAttention, so it is
  // looked for only at the start and after those.
  bool mayBePrefixed = true;
  Block* previous = nullptr;
  while (left > 0) {
    if (eip >= m.CodeMemory.size || (mayBePrefixed && PrefixActive(m))) [[unlikely]] {
      blocks386::Materialize(m);
      WriteDeferred(m);
      m.EIP = eip;
      int64_t one = 1;
      const std::optional<LoopExit> exit = RunReference(m, one);
      left -= 1;
      if (exit != LoopExit::Budget) return exit;
      RefreshBlocks(m);
      eip = m.EIP;
      previous = nullptr;
      mayBePrefixed = true;
      continue;
    }
    mayBePrefixed = false;
    Block& block = BlockAfter(m, previous, eip);
    BlockCursor& c = m.blockCache.cursor;
    c = {block.ops.data(), static_cast<uint32_t>(m.InstrCount), 0, nullptr};
    const DecodedOp* op = c.first;
    const DecodedOp* const end = op + std::min<int64_t>(static_cast<int64_t>(block.ops.size()), left);
    do {
      eip = op->run(m, *op);
      ++op;
    } while (op != end && !m.LoopAttention);
    const auto executed = static_cast<uint32_t>(op - c.first);
    left -= executed;
    FinishBlock(m, c, executed, eip);
    if (executed != block.ops.size()) [[unlikely]] LandAfterPrefix(m, c.first[executed - 1]);
    previous = &block;
    if (m.LoopAttention) [[unlikely]] {
      blocks386::Materialize(m);
      WriteDeferred(m);
      LoopExit exit;
      if (AfterInstruction(m, exit)) return exit;
      eip = m.EIP;  // a repeated string instruction goes back to its start
      m.ApplyWatch();
      if (m.codeMarks.Armed()) return std::nullopt;
      RefreshBlocks(m);
      previous = nullptr;  // the handler may have replaced the code
      mayBePrefixed = true;
    }
  }
  return LoopExit::Budget;
}

}  // namespace

// The flags the decoded forms noted, the trace and the last instruction's place are
// written out whichever way the loop leaves.
std::optional<LoopExit> RunBlocks(Cpu& m, int64_t& left) {
  const std::optional<LoopExit> exit = RunBlocksNoting(m, left);
  blocks386::Materialize(m);
  WriteDeferred(m);
  return exit;
}

}  // namespace zavik
