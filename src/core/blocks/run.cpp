// The decoded blocks' loop: looks the block at EIP up (decoding it the first time), runs
// its instructions one after another through their decoded forms, and keeps the loop's
// bookkeeping per block: the count at the block's end; the trace ring, InstrStart, EIP and
// InstrBytes when the loop leaves or hands over to a general handler (RunGeneral), so that
// whatever can look at them sees what the reference loop leaves.
#include <algorithm>

#include "core/blocks/build.h"
#include "core/blocks/flags.h"
#include "core/blocks/general.h"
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

// The bookkeeping of a block that took a general handler, and whose first `executed`
// instructions ran, the last of which returned `next`: the count now, the rest noted for
// WriteDeferred. When the last one took its general handler, RunGeneral has put all else
// in place already, and the block is not read again: the handler (a system call) may have
// replaced the code it came from.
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

// A decoded form's slow path that went on as the form would have (no attention raised, the
// next instruction after it) goes on with the block; a general form, or a handler that
// raised LoopAttention or went elsewhere, ends the run of the block here.
uint32_t RunGeneral(Cpu& m, const DecodedOp& op) {
  SyncToInstruction(m, op);
  const uint32_t next = op.handler(m, op.addr + 1);
  if (!m.LoopAttention && op.length != 0 && next == FallThrough(op)) return Continue(m, op);
  m.blockCache.cursor.general = &op;
  return next;
}

namespace {

// Hands the instructions at eip to the reference loop: `n` of them, fewer when it stops
// earlier.
std::optional<LoopExit> ReferenceFrom(Cpu& m, uint32_t eip, int64_t& left, int64_t n) {
  blocks386::Materialize(m);
  WriteDeferred(m);
  m.EIP = eip;
  int64_t run = n;
  const std::optional<LoopExit> exit = RunReference(m, run);
  left -= n - run;
  return exit;
}

// The loop's own copies of the counters the blocks advance: kept in registers while the
// blocks run, stored after each block (a general handler reads them), and read again after
// anything else has run: a general handler, the reference loop, the end-of-instruction
// steps.
struct Counters {
  uint32_t count;     // InstrCount
  uint32_t runsNext;  // BlockCache::runsNext
  uint32_t untraced;  // BlockCache::untraced

  explicit Counters(const Cpu& m)
      : count(static_cast<uint32_t>(m.InstrCount)), runsNext(m.blockCache.runsNext), untraced(m.blockCache.untraced) {}
  void Store(Cpu& m) const {
    m.InstrCount = static_cast<int32_t>(count);
    m.blockCache.runsNext = runsNext;
    m.blockCache.untraced = untraced;
  }
};

std::optional<LoopExit> RunBlocksNoting(Cpu& m, int64_t& budget) {
  if (RunStops(m.run)) m.LoopAttention = true;
  RefreshBlocks(m);
  uint32_t eip = m.EIP;
  int64_t left = budget;  // in a register: the forms cannot reach it
  // A prefix becomes active, and LoopAttention is raised, only through a handler, so they
  // are looked for only at the start and after the handlers and the reference loop.
  bool mayBePrefixed = true;
  Block* previous = nullptr;
  BlockCache& k = m.blockCache;
  BlockCursor& c = k.cursor;
  std::optional<LoopExit> exit = LoopExit::Budget;
  Counters n(m);
  while (left > 0) {
    // The end-of-instruction steps due after the first instruction (a stop asked for, a
    // prefix's life) or an instruction under a prefix, looked for only where they can
    // arise; an instruction past the code: the reference loop runs one instruction.
    Block* const found = mayBePrefixed && (m.LoopAttention || PrefixActive(m)) ? nullptr : BlockAfter(m, previous, eip);
    if (found == nullptr) [[unlikely]] {
      exit = ReferenceFrom(m, eip, left, 1);
      if (exit != LoopExit::Budget) break;
      RefreshBlocks(m);
      eip = m.EIP;
      previous = nullptr;
      mayBePrefixed = true;
      n = Counters(m);
      continue;
    }
    mayBePrefixed = false;
    Block& block = *found;
    // A budget that ends inside the block: the reference loop runs what is left of it.
    if (block.count > left) [[unlikely]] {
      exit = ReferenceFrom(m, eip, left, left);
      break;
    }
    const DecodedOp* const first = block.ops.data();
    c.first = first;
    c.count0 = n.count;
    c.traced = 0;
    c.general = nullptr;
    eip = first->run(m, *first);
    if (c.traced == 0) [[likely]] {
      // The whole block ran through its decoded forms: the count, and the run noted for
      // the trace. RunGeneral, had it run, would have written the counters.
      n.count += block.count;
      k.runs[n.runsNext] = {first, block.count};
      n.runsNext = (n.runsNext + 1) & 127;
      n.untraced += block.count;
      n.Store(m);
      k.lastDecoded = first + (block.count - 1);
      k.lastNext = eip;
      left -= block.count;
    } else {
      const uint32_t executed = c.general == nullptr ? block.count : static_cast<uint32_t>(c.general - first) + 1;
      left -= executed;
      FinishBlock(m, c, executed, eip);
      n = Counters(m);
    }
    previous = &block;
    if (m.LoopAttention) [[unlikely]] {
      blocks386::Materialize(m);
      WriteDeferred(m);
      LoopExit after;
      if (AfterInstruction(m, after)) {
        exit = after;
        break;
      }
      eip = m.EIP;  // a repeated string instruction goes back to its start
      m.ApplyWatch();
      if (m.codeMarks.Armed()) {
        exit = std::nullopt;
        break;
      }
      RefreshBlocks(m);
      previous = nullptr;  // the handler may have replaced the code
      mayBePrefixed = true;
      n = Counters(m);
    }
  }
  budget = left;
  return exit;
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
