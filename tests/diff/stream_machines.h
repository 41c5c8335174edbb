// A program of stream_program.h run to its end: on Unicorn one instruction at a time, and
// on the player through Cpu::Run (the decoded blocks), in one run or in short budgets.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/profile.h"
#include "cpu_state.h"
#include "player_cpu.h"
#include "reference_cpu.h"
#include "stream_program.h"

namespace zavik::diff {

struct EndState {
  CpuState cpu;
  std::vector<uint8_t> data;
  // The player's InstrCount; on Unicorn under the player's own rules, what the player
  // counts of the instructions stepped: one per instruction and one per prefix byte.
  int32_t counted = 0;
  std::string problem;  // empty, or why the run did not reach the program's end
};

// Runs `p` on Unicorn. Under the player's own rules (`legacyRules`), the flags in which an
// instruction's rule parts from the processor's (flag_rules.cpp) are set after it to what
// that rule gives, so that the instructions after it see the flags the player computes.
EndState RunOnUnicorn(ReferenceCpu& ref, const Program& p, const std::vector<uint8_t>& data, bool legacyRules);

// Runs `p` on the player: one Cpu::Run when `budgets` is null, else Cpu::Run(k) again and
// again with k drawn from 1..40 until the program's end.
EndState RunOnPlayer(PlayerCpu& cpu, const Program& p, const std::vector<uint8_t>& data, std::mt19937_64* budgets);

}  // namespace zavik::diff
