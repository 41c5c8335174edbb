// The legacy rules of SHL, SHR and SAR, shared by their handlers (shifts.cpp) and the
// decoded forms of legacy code (core/blocks/legacy_forms.h): a shift by n is n one-bit
// steps on a 32-bit working value, so ZF, SF and OF describe the 32-bit working value
// while the carry is taken at the operand width.
#pragma once

#include "core/alu.h"
#include "core/operand.h"

namespace zavik::shift_rules {

// v shifted left by one. CF = bit 31 of v; ZF for a zero result; SF = bit 31 of the
// result; OF = SF XOR CF. AF and PF stay.
ZAVIK_HOT uint32_t ShiftLeftOne(Machine& m, uint32_t v) {
  const uint32_t r = v << 1;
  const uint32_t carry = v >> 31;
  const uint32_t sign = r >> 31;
  m.EFLAGS = (m.EFLAGS & ~(CF | ZF | SF | OF)) | carry * CF | FlagIf(r == 0, ZF) | sign * SF |
             FlagIf(sign != carry, OF);
  return r;
}

// v shifted right by one, a zero entering bit 31. CF = bit 0 of v; SF = bit 31 of v (the
// value before the shift); ZF for a zero result; OF = 0. AF and PF stay.
ZAVIK_HOT uint32_t ShiftRightOne(Machine& m, uint32_t v) {
  const uint32_t r = v >> 1;
  m.EFLAGS = (m.EFLAGS & ~(CF | ZF | SF | OF)) | (v & 1) * CF | (v >> 31) * SF | FlagIf(r == 0, ZF);
  return r;
}

ZAVIK_HOT uint32_t TopBit(int width) {
  if (width == ByteWidth) return 0x80;
  if (width == WordWidth) return 0x8000;
  return 0x80000000u;
}

// SHL, SHR and SAR by n in one go. The result and the flags are those of n single steps:
// v is the working value before the last step, whose primitive sets ZF, SF and OF.
ZAVIK_HOT uint32_t ShiftLeftBy(Machine& m, uint32_t d, uint32_t n, uint32_t mask) {
  const uint32_t v = d << (n - 1);
  const uint32_t carry = (v & mask) ? 1 : 0;
  const uint32_t r = ShiftLeftOne(m, v);
  m.EFLAGS = (m.EFLAGS & ~CF) | carry;
  return r;
}

ZAVIK_HOT uint32_t ShiftRightBy(Machine& m, uint32_t d, uint32_t n) {
  return ShiftRightOne(m, d >> (n - 1));  // CF is bit 0 of v, as the step takes it
}

// The step ORs the top bit back in, which is an arithmetic shift within the operand width.
ZAVIK_HOT uint32_t ShiftArithmeticBy(Machine& m, uint32_t d, uint32_t n, uint32_t mask) {
  const uint32_t widthBits = (mask << 1) - 1;  // 0xFF, 0xFFFF, or all bits (wraps to 0xFFFFFFFF)
  const uint32_t extended = (d & mask) ? d | ~widthBits : d;
  const uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(extended) >> (n - 1)) & widthBits;
  return ShiftRightOne(m, v) | (v & mask);
}

}  // namespace zavik::shift_rules
