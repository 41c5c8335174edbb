// The decoded blocks' loop: looks the block at EIP up (decoding it the first time), runs
// its instructions one after another through their decoded forms, and keeps the loop's
// bookkeeping per block: the count, the trace ring, InstrStart, EIP and InstrBytes are put
// in place at the block's end, or earlier by RunGeneral for an instruction that takes its
// general handler, so that whatever can look at them sees what the reference loop leaves.
#include <algorithm>

#include "core/blocks/build.h"
#include "core/blocks/flags.h"
#include "core/blocks/general.h"
#include "core/loop_steps.h"

namespace zavik {

namespace {

// Writes the trace entries of the block's instructions [cursor.traced, end).
ZAVIK_HOT void TraceUpTo(Cpu& m, BlockCursor& c, uint32_t end) {
  const DecodedOp* const first = c.first;  // in registers: the ring's stores alias nothing here
  const uint32_t trace0 = c.trace0;
  uint32_t* const ring = m.EipTrace.data();
  for (uint32_t j = c.traced; j < end; ++j) ring[(trace0 + j) & 127] = first[j].addr;
  c.traced = end;
}

// The bookkeeping of a block whose first `executed` instructions ran, the last of which
// returned `next`. When the last one took its general handler, RunGeneral has put all but
// the count in place already, and the block is not read again: the handler (a system
// call) may have replaced the code it came from.
void FinishBlock(Cpu& m, BlockCursor& c, uint32_t executed, uint32_t next) {
  m.InstrCount = static_cast<int32_t>(c.count0 + executed);
  if (c.general == c.first + (executed - 1)) return;
  TraceUpTo(m, c, executed);
  m.EipTraceNext = static_cast<int>((c.trace0 + executed) & 127);
  const DecodedOp& last = c.first[executed - 1];
  m.InstrStart = last.addr;
  FetchBytes(m, last.addr);
  m.EIP = next;
}

}  // namespace

void SyncToInstruction(Cpu& m, const DecodedOp& op) {
  blocks386::Materialize(m);
  BlockCursor& c = m.blockCache.cursor;
  const auto i = static_cast<uint32_t>(&op - c.first);
  TraceUpTo(m, c, i + 1);
  m.EipTraceNext = static_cast<int>((c.trace0 + i + 1) & 127);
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
    c = {block.ops.data(), static_cast<uint32_t>(m.InstrCount), static_cast<uint32_t>(m.EipTraceNext), 0, nullptr};
    const DecodedOp* op = c.first;
    const DecodedOp* const end = op + std::min<int64_t>(static_cast<int64_t>(block.ops.size()), left);
    do {
      eip = op->run(m, *op);
      ++op;
    } while (op != end && !m.LoopAttention);
    const auto executed = static_cast<uint32_t>(op - c.first);
    left -= executed;
    FinishBlock(m, c, executed, eip);
    previous = &block;
    if (m.LoopAttention) [[unlikely]] {
      blocks386::Materialize(m);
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

// The flags the decoded forms noted are written out whichever way the loop leaves.
std::optional<LoopExit> RunBlocks(Cpu& m, int64_t& left) {
  const std::optional<LoopExit> exit = RunBlocksNoting(m, left);
  blocks386::Materialize(m);
  return exit;
}

}  // namespace zavik
