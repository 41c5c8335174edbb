// The execution loop: Cpu::Run, the bare instruction loop that the tick runs.
#include <algorithm>
#include <cstring>

#include <optional>
#include <utility>
#include <vector>

#include "core/cpu.h"
#include "core/decoder.h"
#include "core/hex.h"
#include "core/hot.h"
#include "core/loop_steps.h"

namespace zavik {

namespace {

// Copies the instruction window at eip. Fetching ignores CS and always reads CodeMemory;
// bytes past its end, or at negative offsets, read as 0. CodeMemory carries 16 zero bytes
// of slack past its size, so a window starting inside it can be copied whole.
inline void Fetch(Cpu& m, uint32_t eip) {
  static_assert(sizeof m.InstrBytes <= GuestMemory::Slack + 1);
  if (eip < m.CodeMemory.size) {
    std::memcpy(m.InstrBytes.data(), m.CodeMemory.data() + eip, sizeof m.InstrBytes);
  } else {
    m.InstrBytes.fill(0);
  }
}

void ClearPrefixes(Cpu& m) {
  m.SegOverride = 0;
  m.OpSizePrefix = 0;
  m.AddrSizePrefix = 0;
  m.RepPrefix = 0;
}

// The end of the instruction the prefixes applied to (PrefixLife = 1): a repeated string
// instruction counts ECX down and runs again while ECX and ZF allow; otherwise the
// prefixes end here.
void EndPrefixedInstruction(Cpu& m) {
  if (m.RepPrefix != 0 && !m.RepSkipped) {
    const uint32_t ecx = Reg32(m, ECX) - 1;
    SetReg32(m, ECX, ecx);
    const uint32_t zf = (m.EFLAGS & ZF) ? 1 : 0;
    if (ecx != 0 && zf == (static_cast<uint32_t>(m.RepPrefix) & 1)) {
      m.EIP = m.InstrStart;
      m.PrefixLife = 2;
      return;
    }
  }
  m.RepSkipped = false;
  ClearPrefixes(m);
}

}  // namespace

// The end-of-instruction steps that most instructions do not need, run when LoopAttention
// is set (by a handler, or by a change of the run state or the debugger's arming): the
// uncounted instructions, the prefixes' lifetime and repetition, single step, pause,
// resumption and the end of the tick. InstrCount already counts the instruction. Returns
// true when the loop ends.
bool AfterInstruction(Cpu& m, LoopExit& exit) {
  m.LoopAttention = false;
  if (m.LeaveLoopNow) {  // the compressed-image stop: no end-of-instruction step at all
    m.LeaveLoopNow = false;
    m.InstrCount = static_cast<int32_t>(static_cast<uint32_t>(m.InstrCount) - 1);
    exit = LoopExit::LeftLoop;
    return true;
  }
  const bool endTick = m.EndTickAfterInstruction;
  if (endTick) {  // a jump to itself is not counted
    m.EndTickAfterInstruction = false;
    m.InstrCount = static_cast<int32_t>(static_cast<uint32_t>(m.InstrCount) - 1);
  }
  if (m.PrefixLife != 0) {
    if (m.PrefixLife == 1) EndPrefixedInstruction(m);
    m.PrefixLife -= 1;
    m.LoopAttention = m.PrefixLife != 0;
  }
  if (m.run.running && m.run.stepping) {
    m.Trace("STEP : " + HexBytes(m.InstrBytes.data(), 10) + " OpCode");
    m.RequestStop(StopCause::Step);
  }
  if (!m.run.running) {
    exit = LoopExit::Paused;
    return true;
  }
  if (m.bus->ListPending(m)) {
    exit = LoopExit::Resume;
    return true;
  }
  if (endTick) {
    exit = LoopExit::EndTick;
    return true;
  }
  return false;
}

namespace {

// The rare case of FetchUnlessMarked: an address past the code memory, which the marks
// cover only up to the highest mark (or the mark is far above them).
[[gnu::noinline]] bool FetchPastCode(Cpu& m, uint32_t eip) {
  if (m.codeMarks.MarkedPastCode(eip) && m.hooks->BeforeInstruction(m, eip)) return false;
  m.InstrBytes.fill(0);
  return true;
}

// Fetch with the code marks: false when the hooks stop the run before the instruction at
// eip (then nothing is fetched). The marks cover the code memory, so the test of eip
// against its size serves both. Only the marks' address is read here (each time: one
// load), which leaves the loop's registers to the dispatch tables.
ZAVIK_HOT bool FetchUnlessMarked(Cpu& m, uint32_t eip) {
  if (eip < m.CodeMemory.size) [[likely]] {
    if (m.codeMarks.data()[eip] != 0) [[unlikely]] {
      if (m.hooks->BeforeInstruction(m, eip)) return false;
    }
    std::memcpy(m.InstrBytes.data(), m.CodeMemory.data() + eip, sizeof m.InstrBytes);
    return true;
  }
  return FetchPastCode(m, eip);
}

// Runs instructions while `left` lasts; with Marked, the code marks are looked at before
// each one. Returns nothing when the marks were armed or disarmed so that the other form
// is due, with `left` counting on. Each form is a function of its own, so that each loop
// gets the registers to itself.
template <bool Marked>
[[gnu::noinline]] std::optional<LoopExit> RunWhile(Cpu& m, int64_t& left) {
  auto traceNext = static_cast<uint32_t>(m.EipTraceNext);
  auto count = static_cast<uint32_t>(m.InstrCount);
  uint32_t eip = m.EIP;
  if (RunStops(m.run)) m.LoopAttention = true;
  Dispatch dispatch = DispatchFor(*m.tables, PrefixActive(m));
  for (int64_t n = left; n > 0; --n) {
    if constexpr (Marked) {
      if (!FetchUnlessMarked(m, eip)) [[unlikely]] {
        left = n;
        return LoopExit::Paused;
      }
      eip = m.EIP;  // a hook may have put EIP back to the marked address
    } else {
      Fetch(m, eip);
    }
    m.InstrStart = eip;
    const uint32_t entry = eip + 1;
    m.EIP = entry;
    m.EipTrace[traceNext] = eip;
    traceNext = (traceNext + 1) & 127;
    m.EipTraceNext = static_cast<int>(traceNext);
    eip = Execute(m, dispatch, entry);
    ++count;
    m.InstrCount = static_cast<int32_t>(count);
    if (m.LoopAttention) [[unlikely]] {
      LoopExit exit;
      const bool leave = AfterInstruction(m, exit);
      count = static_cast<uint32_t>(m.InstrCount);
      if (leave) return exit;
      eip = m.EIP;  // a repeated string instruction goes back to its start
      dispatch = DispatchFor(*m.tables, PrefixActive(m));
      m.ApplyWatch();
      if (m.codeMarks.Armed() != Marked) {
        left = n - 1;
        return std::nullopt;
      }
    }
  }
  left = 0;
  return LoopExit::Budget;
}

}  // namespace

std::optional<LoopExit> RunReference(Cpu& m, int64_t& left) { return RunWhile<false>(m, left); }

// The decoded blocks run, code marks armed or not (they split the blocks); the reference
// engine runs in the form the code marks ask for and changes form when they change.
// A pause is noted as the point the next run resumes from: the instruction there runs
// first, without the code marks, so that going on from a breakpoint moves on.
LoopExit Cpu::Run(int64_t budget) {
  int64_t left = budget;
  ApplyWatch();
  codeMarks.Cover(CodeMemory.size);
  std::optional<LoopExit> exit;
  const uint64_t resumeAt = resumePoint;
  resumePoint = NoResumePoint;
  if (resumeAt == EIP && codeMarks.Armed() && left > 0) {
    int64_t one = 1;
    exit = RunWhile<false>(*this, one);
    left -= 1;
    if (exit == LoopExit::Budget) exit.reset();
  }
  while (!exit) {
    if (!referenceEngine) {
      exit = RunBlocks(*this, left);
    } else {
      exit = codeMarks.Armed() ? RunWhile<true>(*this, left) : RunWhile<false>(*this, left);
    }
  }
  if (*exit == LoopExit::Paused) resumePoint = EIP;
  return *exit;
}

void CodeMarks::Assign(const std::vector<uint32_t>& addresses) {
  addresses_ = addresses;
  Rebuild();
}

void CodeMarks::Cover(uint32_t codeSize) {
  if (codeSize > cover_) {
    cover_ = codeSize;
    Rebuild();
  }
}

void CodeMarks::Rebuild() {
  armed_ = !addresses_.empty();
  far_ = false;
  uint32_t top = 0;
  for (const uint32_t a : addresses_) {
    if (a >= Limit) {
      far_ = true;
    } else {
      top = std::max(top, a + 1);
    }
  }
  std::vector<uint8_t> marks(armed_ ? std::max(top, cover_) : 0, 0);
  for (const uint32_t a : addresses_)
    if (a < Limit) marks[a] = 1;
  if (marks != marks_) changed_ = true;
  marks_ = std::move(marks);
}

}  // namespace zavik
