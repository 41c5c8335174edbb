// The flag-computing arithmetic of the machine: AluAdd, AluOr, AluSub, AluDec, AluMul and
// AluDiv. They follow the player's own flag rules, which the guest sees: PF and AF are
// never set; AluAdd and AluOr describe the 32-bit result whatever the instruction's width;
// AluAdd's OF compares the result's sign with its first operand's only; AluDec sets SF only
// for an operand of 0. Operands arrive as 32-bit values (a byte as 0..255, a word as
// 0..65535); the caller cuts the result to its width when it stores it.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/host_flags.h"
#include "core/hot.h"

namespace zavik {

// CF, PF, AF, ZF, SF and OF: cleared first by AluAdd, AluOr and AluSub.
inline constexpr uint32_t SixFlags = CF | PF | AF | ZF | SF | OF;

// `flag` when `on`, else 0, without a branch: the flags follow guest data, which a branch
// predictor cannot foresee.
ZAVIK_HOT uint32_t FlagIf(bool on, uint32_t flag) { return static_cast<uint32_t>(on) * flag; }

// d <- d + s (32-bit wrap); CF is the carry out of bit 31; OF is set when the sign of the
// result differs from the sign of d.
ZAVIK_HOT void AluAdd(Machine& m, uint32_t& d, uint32_t s) {
  const FlagResult sum = AddFlags(d, s);
  m.EFLAGS = (m.EFLAGS & ~SixFlags) | sum.flags;
  d = sum.value;
}

// d <- d OR s; ZF, or SF for a result with bit 31 set; the other four flags cleared.
ZAVIK_HOT void AluOr(Machine& m, uint32_t& d, uint32_t s) {
  const uint32_t r = d | s;
  m.EFLAGS = (m.EFLAGS & ~SixFlags) | ValueFlags(r);
  d = r;
}

// Sets the flags of the value v as AluOr (v, 0) does (AND, XOR, TEST).
ZAVIK_HOT void LogicFlags(Machine& m, uint32_t v) { AluOr(m, v, 0); }

// Returns a - b and sets the flags. CF and ZF compare the whole 32-bit values; size code 0
// takes SF and OF from the low bytes and returns the byte difference sign-extended; any
// other size code uses the 32-bit rules. No comparison trace (see AluSub).
ZAVIK_HOT uint32_t SubtractFlags(Machine& m, uint32_t a, uint32_t b, int sizeCode) {
  if (sizeCode != 0) {
    const FlagResult difference = SubtractFlags32(a, b);
    m.EFLAGS = (m.EFLAGS & ~SixFlags) | difference.flags;
    return difference.value;
  }
  const auto diff = static_cast<int8_t>(static_cast<uint8_t>(a - b));
  const bool negative = diff < 0;
  const bool less = static_cast<int8_t>(a) < static_cast<int8_t>(b);
  m.EFLAGS = (m.EFLAGS & ~SixFlags) | FlagIf(a < b, CF) | FlagIf(a == b, ZF) | FlagIf(negative, SF) |
             FlagIf(negative != less, OF);
  return static_cast<uint32_t>(static_cast<int32_t>(diff));
}

// SubtractFlags, then the comparison trace when the "cmp" toggle is on (two log lines and
// a yield to the host).
ZAVIK_HOT uint32_t AluSub(Cpu& m, uint32_t a, uint32_t b, int sizeCode) {
  const uint32_t r = SubtractFlags(m, a, b, sizeCode);
  if (m.traceCompares) [[unlikely]] m.hooks->Compare(m, a, b, r);
  return r;
}

// Returns v - 1 at the width (byte for wide = 0; word under the operand-size prefix,
// else doubleword). SF is set only for v = 0; OF when the result is all ones below the
// sign bit; ZF for a zero result. The other flags stay.
ZAVIK_HOT uint32_t AluDec(Machine& m, uint32_t v, int wide) {
  uint32_t mask = 0xFFFFFFFFu;
  if (wide == 0) {
    mask = 0xFF;
  } else if (m.OpSizePrefix) {
    mask = 0xFFFF;
  }
  const uint32_t r = (v - 1) & mask;
  const uint32_t belowSign = mask >> 1;
  m.EFLAGS = (m.EFLAGS & ~(SF | ZF | OF)) | FlagIf(v == 0, SF) |
             FlagIf((r & belowSign) == belowSign, OF) | FlagIf(r == 0, ZF);
  return r;
}

// Unsigned multiply of the accumulator by m: AX <- AL * m (wide = 0), or the exact 64-bit
// product in EDX:EAX. CF and OF when the upper half is not 0, ZF for a zero product, SF
// cleared.
void AluMul(Cpu& m, uint32_t multiplier, int wide);

// Unsigned divide of AX (wide = 0) or of the whole 64-bit EDX:EAX by m: quotient in AL or
// EAX, remainder in AH or EDX. A zero divisor or a quotient that does not fit logs the
// error, switches "emu" off and "step" on, and changes no register. No flag changes.
void AluDiv(Cpu& m, uint32_t divisor, int wide);

// The division-overflow report shared with IDIV: log line, "emu" off, "step" on.
void DivideOverflow(Cpu& m);

}  // namespace zavik
