// The 80386 profile's rules of the shifts and rotates by a count already cut to 5 bits and
// not 0, shared by the handlers (shifts.cpp) and the decoded forms (core/blocks/).
#pragma once

#include "core/instructions/i386/i386.h"

namespace zavik::i386 {

template <int W>
ZAVIK_HOT bool Top(uint32_t v) {
  return (v & SignBit<W>) != 0;
}

// ROL and ROR change only CF and OF; RCL and RCR rotate through CF (the count taken
// modulo width + 1).
template <int W>
ZAVIK_HOT uint32_t Rotate(Machine& m, int op, uint32_t d, uint32_t count) {
  constexpr uint32_t bits = Bits<W>;
  const uint32_t cf = m.EFLAGS & CF;
  if (op == 0 || op == 1) {
    const uint32_t n = count % bits;
    uint32_t r = d;
    if (n != 0) r = op == 0 ? ((d << n) | (d >> (bits - n))) & Mask<W> : ((d >> n) | (d << (bits - n))) & Mask<W>;
    const bool carry = op == 0 ? (r & 1) != 0 : Top<W>(r);
    const bool overflow = op == 0 ? Top<W>(r) != carry : Top<W>(r) != Top<W>(r << 1);
    SetFlags(m, CF | OF, FlagIf(carry, CF) | FlagIf(overflow, OF));
    return r;
  }
  const uint32_t n = W == DwordWidth ? count : count % (bits + 1);
  if (n == 0) return d;
  // The operand with CF above it, rotated in a field of bits + 1.
  const uint64_t field = (uint64_t{cf} << bits) | d;
  const uint64_t fieldMask = (uint64_t{1} << (bits + 1)) - 1;
  const uint64_t rotated = op == 2 ? ((field << n) | (field >> (bits + 1 - n))) & fieldMask
                                   : ((field >> n) | (field << (bits + 1 - n))) & fieldMask;
  const auto r = static_cast<uint32_t>(rotated) & Mask<W>;
  const bool carry = ((rotated >> bits) & 1) != 0;
  SetFlags(m, CF | OF, FlagIf(carry, CF) | FlagIf(Top<W>(d ^ r), OF));
  return r;
}

// SHL (/4, and /6 as /4), SHR (/5), SAR (/7). `before` is the operand shifted by one less
// than the count: its last bit out is CF, and OF the change of the top bit in the last step.
struct ShiftOutcome {
  uint32_t r;
  bool carry, overflow;
};
template <int W>
ZAVIK_HOT ShiftOutcome Shifted(int op, uint32_t d, uint32_t count) {
  uint32_t before = 0, r = 0;
  bool carry = false;
  if (op == 4 || op == 6) {
    before = static_cast<uint32_t>(uint64_t{d} << (count - 1));
    r = static_cast<uint32_t>(uint64_t{d} << count) & Mask<W>;
    carry = Top<W>(before);
  } else if (op == 5) {
    before = static_cast<uint32_t>(uint64_t{d} >> (count - 1));
    r = static_cast<uint32_t>(uint64_t{d} >> count);
    carry = before & 1;
  } else {
    const int64_t s = static_cast<int32_t>(SignExtend<W>(d));
    before = static_cast<uint32_t>(s >> (count - 1));
    r = static_cast<uint32_t>(s >> count) & Mask<W>;
    carry = before & 1;
  }
  return {r, carry, Top<W>(before ^ r)};
}

// The six flags of a shift's outcome: CF and OF as it gives them, AF clear.
template <int W>
ZAVIK_HOT uint32_t ShiftFlags(bool carry, bool overflow, uint32_t r) {
  return FlagIf(carry, CF) | FlagIf(overflow, OF) | ResultFlags<W>(r);
}

template <int W>
ZAVIK_HOT uint32_t Shift(Machine& m, int op, uint32_t d, uint32_t count) {
  const ShiftOutcome o = Shifted<W>(op, d, count);
  SetFlags(m, SixFlags, ShiftFlags<W>(o.carry, o.overflow, o.r));
  return o.r;
}

}  // namespace zavik::i386
