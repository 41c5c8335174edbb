/*
 * Runs one generated program from the same start state and data on either processor and collects
 * registers, memory, instruction count and any problem in an EndState. Both runs load data, code
 * and registers first and finish when EIP reaches the program's end. A step or budget limit turns
 * an endless program into a reported problem, and the first problem found stops the run.
 */
#include "stream_machines.h"

#include <cstring>

#include "cases.h"
#include "core/cpu.h"
#include "core/hex.h"
#include "flag_rules.h"

namespace zavik::diff {

namespace {

// More instructions than any program runs (its loops are short and do not nest).
constexpr int StepLimit = 20000;
// The player counts every prefix byte as an instruction under its own rules.
constexpr int64_t InstructionLimit = 4 * StepLimit;

bool Inside(const Program& p, uint32_t eip) { return eip >= CodeBase && eip < CodeBase + p.code.size(); }

}  // namespace

EndState RunOnUnicorn(ReferenceCpu& ref, const Program& p, const std::vector<uint8_t>& data, bool legacyRules) {
  EndState out;
  std::memcpy(ref.Data(), data.data(), DataSize);
  ref.SetProgram(p.code.data(), p.code.size());
  ref.SetState(p.start);
  CpuState s = p.start;
  if (!legacyRules) {  // nothing to replay: the whole program in one go
    const ReferenceCpu::Result r = ref.RunTo(s.eip, p.end, StepLimit);
    s = ref.State();
    if (r.outcome != ReferenceCpu::Outcome::Done) out.problem = "Unicorn at " + Hex(s.eip, 8) + ": " + r.error;
    else if (s.eip != p.end) out.problem = "Unicorn stopped at " + Hex(s.eip, 8);
  }
  int steps = 0;
  // After a run in one go this loop does nothing: either EIP is at the end or a problem is set.
  while (s.eip != p.end && out.problem.empty()) {
    // At finds only the first byte of an instruction, so a jump into the middle of one is reported
    // as having left the program too.
    const ProgramInstr* i = p.At(s.eip);
    if (!i || ++steps > StepLimit) {
      out.problem = i ? "no end after " + std::to_string(StepLimit) + " instructions" : "EIP left the program at " + Hex(s.eip, 8);
      break;
    }
    FlagInputs in;
    const bool ruled = legacyRules && i->encoding->cls != FlagClass::None && i->encoding->cls != FlagClass::Exact;
    // Taken before the step, which may overwrite the registers and memory that the flag rule
    // needs.
    if (ruled) in = Inputs(*i->encoding, p.AsCase(*i, s), ref.Data());
    const ReferenceCpu::Result r = ref.Run(s.eip, 0);
    out.counted += 1 + static_cast<int32_t>(i->opcodeAt);  // the player counts every prefix byte
    if (r.outcome != ReferenceCpu::Outcome::Done) out.problem = "Unicorn at " + Hex(s.eip, 8) + ": " + r.error;
    s = ref.State();
    if (ruled) {
      const uint32_t departs = DepartureMask(in);
      if (departs) {
        // Only the departing bits change: with departs 0x10, Unicorn's 0x246 and the player's
        // 0x256 give 0x256. The state is written back so that the next instruction reads these
        // flags.
        s.eflags = (s.eflags & ~departs) | (PlayerFlags(in) & departs);
        ref.SetState(s);
      }
    }
  }
  out.cpu = s;
  out.data.assign(ref.Data(), ref.Data() + DataSize);
  return out;
}

EndState RunOnPlayer(PlayerCpu& cpu, const Program& p, const std::vector<uint8_t>& data, std::mt19937_64* budgets) {
  EndState out;
  Player& player = cpu.player();
  auto& m = player.cpu;
  m.CodeMemory.Zeroed(CodeBase + CodePage);
  std::memcpy(m.CodeMemory.data() + CodeBase, p.code.data(), p.code.size());
  // The test reuses a player for many programs at the same address, so the player must be told
  // that the bytes there are new.
  m.CodeChanged();
  std::memcpy(cpu.Data(), data.data(), DataSize);
  cpu.SetState(p.start);
  player.Enter([&] {
    int64_t given = 0;
    while (m.EIP != p.end) {
      if (given >= InstructionLimit) {
        out.problem = "no end after " + std::to_string(InstructionLimit) + " instructions";
        return;
      }
      const int64_t budget = budgets ? 1 + static_cast<int64_t>((*budgets)() % 40) : InstructionLimit;
      // Adds up what was offered, not what ran, so the limit is reached even if runs keep ending
      // early.
      given += budget;
      const int32_t before = m.InstrCount;
      const LoopExit exit = m.Run(budget);
      // A run that ends on its budget has run exactly that many instructions.
      if (exit == LoopExit::Budget && m.InstrCount - before != budget) {
        out.problem = "a run of " + std::to_string(budget) + " instructions ran " +
                      std::to_string(m.InstrCount - before) + ", up to " + Hex(m.EIP, 8);
        return;
      }
      // These exits would leave the program unfinished; after any other exit the loop goes on from
      // the current EIP.
      if (exit == LoopExit::Paused || exit == LoopExit::Resume || exit == LoopExit::LeftLoop) {
        out.problem = "the loop stopped at " + Hex(m.EIP, 8);
        return;
      }
      if (!Inside(p, m.EIP)) {
        out.problem = "EIP left the program at " + Hex(m.EIP, 8);
        return;
      }
    }
  });
  if (player.Ended()) out.problem = "ended: " + player.EndReason();
  // Anything in the player's log counts as a problem, even when EIP reached the end; its first
  // line is added to a problem already found.
  if (!player.con.Log.Empty()) out.problem += (out.problem.empty() ? "" : "; ") + std::string("log: ") + player.con.Log.Line(0);
  out.cpu = cpu.State();
  out.data.assign(cpu.Data(), cpu.Data() + DataSize);
  out.counted = m.InstrCount;
  return out;
}

}  // namespace zavik::diff
