/*
 * Puts one test case at a time through a Player's instruction loop and hands the machine state
 * back for comparison. The caller fills data memory, calls SetCode and SetState, then Run, and
 * reads the result through State and Data. A run that reports a problem replaces the Player but
 * carries memory and registers over, so a data pointer taken before such a run must be fetched
 * again.
 */
#include "player_cpu.h"

#include <cstring>

#include "core/cpu.h"
#include "core/decoder.h"

namespace zavik::diff {

namespace {

constexpr int StandardSelectors[6] = {15, 7, 15, 15, 15, 39};  // ES CS SS DS FS GS
// More loop iterations than any generated case needs (prefixes and repetitions).
constexpr int StepLimit = 4096;

}  // namespace

PlayerCpu::PlayerCpu(Profile profile) : profile_(profile) {
  host_.messages = nullptr;
  Fresh();
}

void PlayerCpu::Fresh() {
  player_ = std::make_unique<Player>(host_, "zavik-run", "");
  Machine& m = player_->cpu;
  m.CodeMemory.Zeroed(CodeBase + CodeWindow);
  m.DataMemory.Zeroed(DataSize);
  // Fresh runs again after a problem, so the profile is selected here for each new Player.
  if (profile_ != Profile::Legacy) SelectProfile(player_->cpu, profile_);
}

void PlayerCpu::SetCode(const uint8_t* bytes, size_t length, uint32_t at) {
  uint8_t* window = player_->cpu.CodeMemory.data() + CodeBase;
  std::memset(window, 0, CodeWindow);
  // The bytes must fit between at and the end of the window; at below CodeBase would wrap the
  // unsigned offset.
  std::memcpy(window + (at - CodeBase), bytes, length);
  player_->cpu.CodeChanged();  // the code is written in place: drop what was decoded of it
}

void PlayerCpu::SetState(const CpuState& s) {
  Machine& m = player_->cpu;
  for (int r = 0; r < 8; ++r) m.Regs[r] = static_cast<int32_t>(s.regs[r]);
  for (int r = 0; r < 6; ++r) m.SegRegs[r] = StandardSelectors[r];
  m.EIP = s.eip;
  m.EFLAGS = s.eflags;
  m.SegOverride = m.OpSizePrefix = m.AddrSizePrefix = m.RepPrefix = m.PrefixLife = 0;
  m.EndTickAfterInstruction = m.LeaveLoopNow = false;
  m.InstrCount = 0;
}

CpuState PlayerCpu::State() const {
  const Machine& m = player_->cpu;
  CpuState s;
  for (int r = 0; r < 8; ++r) s.regs[r] = static_cast<uint32_t>(m.Regs[r]);
  s.eip = m.EIP;
  s.eflags = m.EFLAGS;
  return s;
}

std::string PlayerCpu::Run(uint32_t end) {
  Player& p = *player_;
  std::string problem;
  int steps = 0;
  const uint32_t start = p.cpu.EIP;
  p.Enter([&] {
    do {
      const LoopExit exit = p.cpu.Run(1);
      if (exit == LoopExit::Paused || exit == LoopExit::Resume || exit == LoopExit::LeftLoop) {
        problem = "the loop stopped";
        // With end at 0 the EIP test is false and PrefixLife alone keeps the loop going.
        return;
      }
    } while ((p.cpu.PrefixLife != 0 || (p.cpu.EIP >= start && p.cpu.EIP < end)) && ++steps < StepLimit);
  });
  if (p.Ended()) problem = "ended at once: " + p.EndReason();
  const Machine& m = p.cpu;
  if (problem.empty() && (m.SegOverride || m.OpSizePrefix || m.AddrSizePrefix || m.RepPrefix || m.PrefixLife))
    problem = "a prefix is still in force after the instruction";
  if (!p.con.Log.Empty()) problem += (problem.empty() ? "" : "; ") + std::string("log: ") + p.con.Log.Line(0);
  if (!problem.empty()) {
    // Keep the data and code the caller compares; start the next case on a fresh player.
    std::vector<uint8_t> data(p.cpu.DataMemory.bytes);
    std::vector<uint8_t> code(p.cpu.CodeMemory.bytes);
    // p and m refer to the Player that Fresh destroys, so what is kept is copied out first.
    const CpuState s = State();
    Fresh();
    player_->cpu.DataMemory.bytes = std::move(data);
    player_->cpu.CodeMemory.bytes = std::move(code);
    SetState(s);
  }
  return problem;
}

}  // namespace zavik::diff
