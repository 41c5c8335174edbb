#include "core/loop.h"

#include <cstring>

#include <optional>

#include "console/breakpoints.h"
#include "console/format.h"
#include "core/hot.h"
#include "core/decoder.h"
#include "player.h"

namespace zavik {

namespace {

// Keeps data memory's direct write window clear of the watched ranges.
void WatchWrites(Player& p) {
  p.m.DataMemory.WatchWrites(p.dbg.Watching(), p.dbg.WatchBegin(), p.dbg.WatchEnd());
}

// Copies the instruction window at eip. Fetching ignores CS and always reads CodeMemory;
// bytes past its end, or at negative offsets, read as 0. CodeMemory carries 16 zero bytes
// of slack past its size, so a window starting inside it can be copied whole.
inline void Fetch(Machine& m, uint32_t eip) {
  static_assert(sizeof m.InstrBytes <= GuestMemory::Slack + 1);
  if (eip < m.CodeMemory.size) {
    std::memcpy(m.InstrBytes.data(), m.CodeMemory.data() + eip, sizeof m.InstrBytes);
  } else {
    m.InstrBytes.fill(0);
  }
}

void ClearPrefixes(Machine& m) {
  m.SegOverride = 0;
  m.OpSizePrefix = 0;
  m.AddrSizePrefix = 0;
  m.RepPrefix = 0;
}

// The end of the instruction the prefixes applied to (PrefixLife = 1): a repeated string
// instruction counts ECX down and runs again while ECX and ZF allow; otherwise the
// prefixes end here.
void EndPrefixedInstruction(Machine& m) {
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

// True when a prefix is active: the next instruction runs through the handlers that follow
// the prefixes.
bool PrefixActive(const Machine& m) {
  return (m.PrefixLife | m.SegOverride | m.OpSizePrefix | m.AddrSizePrefix | m.RepPrefix) != 0;
}

// True when the toggles stop the run after an instruction: "emu" off or "step" on.
bool TogglesStop(const Console& con) { return !con.Check1[TEmu] || con.Check1[TStep]; }

// The end-of-instruction steps that most instructions do not need, run when LoopAttention
// is set (by a handler, or by a change of a toggle, see Console::changed): the uncounted
// instructions, the prefixes' lifetime and repetition, single step, pause, resumption and
// the end of the tick. InstrCount already counts the instruction. Returns true when the
// loop ends.
bool AfterInstruction(Player& p, LoopExit& exit) {
  Machine& m = p.m;
  Console& con = p.con;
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
  if (con.Check1[TEmu] && con.Check1[TStep]) {
    LogWithRegisters(p, "STEP : " + HexBytes(m.InstrBytes.data(), 10) + " OpCode");
    con.Set(TEmu, false);
  }
  if (!con.Check1[TEmu]) {
    exit = LoopExit::Paused;
    return true;
  }
  if (p.svc.ResumePending) {
    exit = LoopExit::Resume;
    return true;
  }
  if (endTick) {
    exit = LoopExit::EndTick;
    return true;
  }
  return false;
}

// The rare case of FetchUnlessBreak: an address past the code memory, which the marks
// cover only up to the highest breakpoint (or the breakpoint is far above them).
[[gnu::noinline]] bool FetchPastCode(Player& p, uint32_t eip) {
  const CodeMarks marks = p.dbg.Marks();
  if ((marks.far || (eip < marks.size && marks.marks[eip] != 0)) && CodeBreakHit(p, eip)) return false;
  p.m.InstrBytes.fill(0);
  return true;
}

// Fetch with the code breakpoints: false when the loop stops at one before the
// instruction at eip (then nothing is fetched). The marks cover the code memory, so the
// test of eip against its size serves both. Only the marks' address is read here (each
// time: one load), which leaves the loop's registers to the dispatch tables.
ZAVIK_HOT bool FetchUnlessBreak(Player& p, uint32_t eip) {
  Machine& m = p.m;
  if (eip < m.CodeMemory.size) [[likely]] {
    if (p.dbg.MarksData()[eip] != 0) [[unlikely]] {
      if (CodeBreakHit(p, eip)) return false;
    }
    std::memcpy(m.InstrBytes.data(), m.CodeMemory.data() + eip, sizeof m.InstrBytes);
    return true;
  }
  return FetchPastCode(p, eip);
}

// Runs instructions while `left` lasts; with Breaks, the code breakpoints are looked at
// before each one. Returns nothing when the breakpoints changed so that the other form is
// due, with `left` counting on. Each form is a function of its own, so that each loop
// gets the registers to itself.
//
template <bool Breaks>
[[gnu::noinline]] std::optional<LoopExit> RunWhile(Player& p, int64_t& left) {
  Machine& m = p.m;
  const Console& con = p.con;
  auto traceNext = static_cast<uint32_t>(m.EipTraceNext);
  auto count = static_cast<uint32_t>(m.InstrCount);
  uint32_t eip = m.EIP;
  if (TogglesStop(con)) m.LoopAttention = true;
  Dispatch dispatch = DispatchFor(PrefixActive(m));
  for (int64_t n = left; n > 0; --n) {
    if constexpr (Breaks) {
      if (!FetchUnlessBreak(p, eip)) [[unlikely]] {
        left = n;
        return LoopExit::Paused;
      }
      eip = m.EIP;  // the same value: EIP is stored at the top of every pass
    } else {
      Fetch(m, eip);
    }
    m.InstrStart = eip;
    const uint32_t entry = eip + 1;
    m.EIP = entry;
    m.EipTrace[traceNext] = eip;
    traceNext = (traceNext + 1) & 127;
    m.EipTraceNext = static_cast<int>(traceNext);
    eip = Execute(p, dispatch, entry);
    ++count;
    m.InstrCount = static_cast<int32_t>(count);
    if (m.LoopAttention) [[unlikely]] {
      LoopExit exit;
      const bool leave = AfterInstruction(p, exit);
      count = static_cast<uint32_t>(m.InstrCount);
      if (leave) return exit;
      eip = m.EIP;  // a repeated string instruction goes back to its start
      dispatch = DispatchFor(PrefixActive(m));
      WatchWrites(p);
      if (p.dbg.HasCodeBreaks() != Breaks) {
        left = n - 1;
        return std::nullopt;
      }
    }
  }
  left = 0;
  return LoopExit::Budget;
}

}  // namespace

// The loop runs in the form the breakpoints ask for and changes form when they change.
// A pause is noted as the point the next run resumes from: the instruction there runs
// first, without the code breakpoints, so that going on from a breakpoint moves on.
LoopExit RunInstructions(Player& p, int64_t budget) {
  Machine& m = p.m;
  int64_t left = budget;
  WatchWrites(p);
  p.dbg.CoverCode(m.CodeMemory.size);
  std::optional<LoopExit> exit;
  if (p.dbg.TakeResumePoint() == m.EIP && p.dbg.HasCodeBreaks() && left > 0) {
    int64_t one = 1;
    exit = RunWhile<false>(p, one);
    left -= 1;
    if (exit == LoopExit::Budget) exit.reset();
  }
  while (!exit) exit = p.dbg.HasCodeBreaks() ? RunWhile<true>(p, left) : RunWhile<false>(p, left);
  if (*exit == LoopExit::Paused) p.dbg.PausedAt(m.EIP);
  return *exit;
}

}  // namespace zavik
