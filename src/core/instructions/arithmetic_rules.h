// The legacy rules of the two-operand arithmetic and logic, shared by their handlers
// (arithmetic.cpp) and the decoded forms of legacy code (core/blocks/legacy_forms.h), so
// that both compute the same result and the same flags.
#pragma once

#include "core/alu.h"

namespace zavik::arithmetic_rules {

// Operation K (0 ADD, 1 OR, 2 ADC, 3 SBB, 4 AND, 5 SUB, 6 XOR, 7 CMP) on d and s; returns
// the result, which is d itself for CMP. The size code goes to AluSub; without Traced the
// subtractions leave out the comparison trace (the caller has checked the "cmp" toggle).
template <int K, bool Traced = true>
ZAVIK_HOT uint32_t Apply(Cpu& m, uint32_t d, uint32_t s, int sizeCode) {
  auto subtract = [&](uint32_t a, uint32_t b) ZAVIK_HOT_LAMBDA {
    if constexpr (Traced) {
      return AluSub(m, a, b, sizeCode);
    } else {
      return SubtractFlags(m, a, b, sizeCode);
    }
  };
  if constexpr (K == 0) {
    AluAdd(m, d, s);
    return d;
  } else if constexpr (K == 1) {
    AluOr(m, d, s);
    return d;
  } else if constexpr (K == 2) {
    AluAdd(m, d, s + (m.EFLAGS & CF));
    return d;
  } else if constexpr (K == 3) {
    return subtract(d, s + (m.EFLAGS & CF));
  } else if constexpr (K == 4) {
    d &= s;
    LogicFlags(m, d);
    return d;
  } else if constexpr (K == 5) {
    return subtract(d, s);
  } else if constexpr (K == 6) {
    d ^= s;
    LogicFlags(m, d);
    return d;
  } else {
    subtract(d, s);
    return d;
  }
}

// True for the operations that go through AluSub, whose trace yields to the host: their
// fast paths run only while the "cmp" toggle is off.
constexpr bool Subtracts(int k) { return k == 3 || k == 5 || k == 7; }

}  // namespace zavik::arithmetic_rules
