// The steps of the loop that both engines share: the reference loop of loop.cpp, which
// fetches and dispatches every instruction from its bytes, and the decoded blocks of
// core/blocks/.
#pragma once

#include <cstdint>
#include <optional>

#include "core/cpu.h"

namespace zavik {

// True when a prefix is active: the next instruction runs through the handlers that follow
// the prefixes.
inline bool PrefixActive(const Cpu& m) {
  return (m.PrefixLife | m.SegOverride | m.OpSizePrefix | m.AddrSizePrefix | m.RepPrefix) != 0;
}

// True when the run state stops the run after an instruction.
inline bool RunStops(const CpuRun& run) { return !run.running || run.stepping; }

// The end-of-instruction steps run when LoopAttention is set; InstrCount already counts
// the instruction. Returns true when the loop ends, with `exit` set.
bool AfterInstruction(Cpu& m, LoopExit& exit);

// The reference loop without code marks: runs instructions one by one while `left`
// lasts. Returns nothing when the code marks were armed so that the marked form is due.
std::optional<LoopExit> RunReference(Cpu& m, int64_t& left);

// The decoded blocks' loop (core/blocks/run.cpp), with the same contract.
std::optional<LoopExit> RunBlocks(Cpu& m, int64_t& left);

}  // namespace zavik
