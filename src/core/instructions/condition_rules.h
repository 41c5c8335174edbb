// The legacy rules of the sixteen conditions of Jcc and SETcc, shared by their handlers
// (control.cpp) and the decoded forms of legacy code (core/blocks/legacy_forms.h).
#pragma once

#include "core/cpu.h"
#include "core/hot.h"
#include "core/unsupported.h"

namespace zavik::condition_rules {

// Condition C (the low four bits of a Jcc or SETcc opcode): n = C >> 1 selects the test,
// an odd C inverts it. The parity conditions are not supported.
template <int C>
ZAVIK_HOT bool ConditionHolds(Cpu& m) {
  const uint32_t f = m.EFLAGS;
  const bool sf = f & SF;
  const bool of = f & OF;
  bool holds;
  if constexpr (C >> 1 == 0) {
    holds = of;
  } else if constexpr (C >> 1 == 1) {
    holds = f & CF;
  } else if constexpr (C >> 1 == 2) {
    holds = f & ZF;
  } else if constexpr (C >> 1 == 3) {
    holds = f & (CF | ZF);
  } else if constexpr (C >> 1 == 4) {
    holds = sf;
  } else if constexpr (C >> 1 == 5) {
    Unsupported(m, "a parity condition");
  } else if constexpr (C >> 1 == 6) {
    holds = sf != of;
  } else {
    holds = (f & ZF) || sf != of;
  }
  return holds != static_cast<bool>(C & 1);
}

}  // namespace zavik::condition_rules
