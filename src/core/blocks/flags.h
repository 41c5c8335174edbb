// Lazy flags for the 80386 profile's decoded forms: an ADD, SUB, CMP, AND, OR, XOR or
// TEST notes its operands (PendingFlags) instead of computing the six flags, a Jcc or
// SETcc tests its condition on them directly, and Materialize writes the flags exactly as
// the profile's rules (core/instructions/i386/i386.h) would have, by running the same
// rule on the noted operands. Outside the decoded forms EFLAGS is always written out.
#pragma once

#include "core/cpu.h"
#include "core/instructions/i386/i386.h"
#include "core/instructions/i386/shift_rules.h"

namespace zavik::blocks386 {

using namespace i386;

void MaterializeNoted(Cpu& m);

// Writes noted flags into EFLAGS.
ZAVIK_HOT void Materialize(Cpu& m) {
  if (m.blockCache.pending.kind != PendingKind::None) MaterializeNoted(m);
}

template <int W>
ZAVIK_HOT void Note(Cpu& m, PendingKind byte, PendingKind dword, uint32_t a, uint32_t b) {
  static_assert(W != WordWidth, "the notes have no word kinds: word forms write their flags");
  PendingFlags& p = m.blockCache.pending;
  p.kind = W == ByteWidth ? byte : dword;
  p.a = a;
  p.b = b;
}

// a - b at W bytes (operands cut to W), with its flags noted.
template <int W>
ZAVIK_HOT uint32_t NoteSub(Cpu& m, uint32_t a, uint32_t b) {
  Note<W>(m, PendingKind::Sub8, PendingKind::Sub32, a, b);
  return (a - b) & Mask<W>;
}
template <int W>
ZAVIK_HOT uint32_t NoteAdd(Cpu& m, uint32_t a, uint32_t b) {
  Note<W>(m, PendingKind::Add8, PendingKind::Add32, a, b);
  return (a + b) & Mask<W>;
}
template <int W>
ZAVIK_HOT uint32_t NoteLogic(Cpu& m, uint32_t r) {
  Note<W>(m, PendingKind::Logic8, PendingKind::Logic32, r, 0);
  return r & Mask<W>;
}

// Notes a result r at W bytes with the CF and OF it gave (AF clear, SF, ZF and PF from r):
// the flags of the shifts and the multiplies.
template <int W>
ZAVIK_HOT void NoteOutcome(Cpu& m, uint32_t r, bool carry, bool overflow) {
  static_assert(W != WordWidth, "the notes have no word kinds: word forms write their flags");
  PendingFlags& p = m.blockCache.pending;
  p.kind = W == ByteWidth ? PendingKind::Outcome8 : PendingKind::Outcome32;
  p.a = r;
  p.carry = (carry ? 1u : 0u) | (overflow ? 2u : 0u);
}

// SHL, SHR or SAR of d by count (cut to 5 bits, not 0) at W bytes, with its flags noted.
template <int W>
ZAVIK_HOT uint32_t NoteShift(Cpu& m, int op, uint32_t d, uint32_t count) {
  const ShiftOutcome o = Shifted<W>(op, d, count);
  NoteOutcome<W>(m, o.r, o.carry, o.overflow);
  return o.r;
}

// CF as the noted or written flags have it.
ZAVIK_HOT uint32_t CarryFlag(const Cpu& m) {
  const PendingFlags& p = m.blockCache.pending;
  switch (p.kind) {
    case PendingKind::None: return m.EFLAGS & CF;
    case PendingKind::Sub8:
    case PendingKind::Sub32: return p.a < p.b ? CF : 0;
    case PendingKind::Add8: return p.a + p.b > 0xFF ? CF : 0;
    case PendingKind::Add32: return uint64_t{p.a} + p.b > 0xFFFFFFFFu ? CF : 0;
    case PendingKind::Logic8:
    case PendingKind::Logic32: return 0;
    case PendingKind::Outcome8:
    case PendingKind::Outcome32: return p.carry & 1;
    default: return p.carry;
  }
}

// INC (Dec false) or DEC of a doubleword v: CF stays as it is.
template <bool Dec>
ZAVIK_HOT uint32_t NoteStep(Cpu& m, uint32_t v) {
  const uint32_t carry = CarryFlag(m);
  PendingFlags& p = m.blockCache.pending;
  p.kind = Dec ? PendingKind::Dec32 : PendingKind::Inc32;
  p.a = v;
  p.carry = carry;
  return Dec ? v - 1 : v + 1;
}

// Condition C of the flags in EFLAGS (as i386::Condition, compiled per condition).
template <int C>
ZAVIK_HOT bool HoldsOnFlags(const Machine& m) {
  const uint32_t f = m.EFLAGS;
  const bool sf = f & SF;
  const bool of = f & OF;
  bool holds = false;
  if constexpr ((C >> 1) == 0) holds = of;
  if constexpr ((C >> 1) == 1) holds = f & CF;
  if constexpr ((C >> 1) == 2) holds = f & ZF;
  if constexpr ((C >> 1) == 3) holds = f & (CF | ZF);
  if constexpr ((C >> 1) == 4) holds = sf;
  if constexpr ((C >> 1) == 5) holds = f & PF;
  if constexpr ((C >> 1) == 6) holds = sf != of;
  if constexpr ((C >> 1) == 7) holds = (f & ZF) || sf != of;
  return holds != static_cast<bool>(C & 1);
}

ZAVIK_HOT bool EvenParity(uint32_t r) { return !__builtin_parity(r & 0xFF); }

// Condition C after a - b at W bytes: the flags Sub<W> would set, read as C reads them.
template <int C, int W>
ZAVIK_HOT bool HoldsAfterSub(uint32_t a, uint32_t b) {
  const uint32_t r = (a - b) & Mask<W>;
  const auto sa = static_cast<int32_t>(SignExtend<W>(a));
  const auto sb = static_cast<int32_t>(SignExtend<W>(b));
  bool holds = false;
  if constexpr ((C >> 1) == 0) holds = ((a ^ b) & (a ^ r) & SignBit<W>) != 0;
  if constexpr ((C >> 1) == 1) holds = a < b;
  if constexpr ((C >> 1) == 2) holds = a == b;
  if constexpr ((C >> 1) == 3) holds = a <= b;
  if constexpr ((C >> 1) == 4) holds = (r & SignBit<W>) != 0;
  if constexpr ((C >> 1) == 5) holds = EvenParity(r);
  if constexpr ((C >> 1) == 6) holds = sa < sb;
  if constexpr ((C >> 1) == 7) holds = sa <= sb;
  return holds != static_cast<bool>(C & 1);
}

// Condition C after a logic operation with result r: CF and OF clear.
template <int C, int W>
ZAVIK_HOT bool HoldsAfterLogic(uint32_t r) {
  r &= Mask<W>;
  const bool sf = (r & SignBit<W>) != 0;
  bool holds = false;
  if constexpr ((C >> 1) == 2 || (C >> 1) == 3) holds = r == 0;
  if constexpr ((C >> 1) == 4 || (C >> 1) == 6) holds = sf;
  if constexpr ((C >> 1) == 5) holds = EvenParity(r);
  if constexpr ((C >> 1) == 7) holds = r == 0 || sf;
  return holds != static_cast<bool>(C & 1);
}

// Condition C read from the flags given one by one (PF from the result r).
template <int C>
ZAVIK_HOT bool HoldsOn(bool cf, bool zf, bool sf, bool of, uint32_t r) {
  bool holds = false;
  if constexpr ((C >> 1) == 0) holds = of;
  if constexpr ((C >> 1) == 1) holds = cf;
  if constexpr ((C >> 1) == 2) holds = zf;
  if constexpr ((C >> 1) == 3) holds = cf || zf;
  if constexpr ((C >> 1) == 4) holds = sf;
  if constexpr ((C >> 1) == 5) holds = EvenParity(r);
  if constexpr ((C >> 1) == 6) holds = sf != of;
  if constexpr ((C >> 1) == 7) holds = zf || sf != of;
  return holds != static_cast<bool>(C & 1);
}

// Condition C after a + b at W bytes: the flags Add<W> would set.
template <int C, int W>
ZAVIK_HOT bool HoldsAfterAdd(uint32_t a, uint32_t b) {
  const uint64_t wide = uint64_t{a} + b;
  const uint32_t r = static_cast<uint32_t>(wide) & Mask<W>;
  return HoldsOn<C>(wide > Mask<W>, r == 0, (r & SignBit<W>) != 0, ((a ^ r) & (b ^ r) & SignBit<W>) != 0, r);
}

// Condition C after INC (Dec false) or DEC of the doubleword a, with the CF it kept.
template <int C, bool Dec>
ZAVIK_HOT bool HoldsAfterStep(uint32_t a, uint32_t carry) {
  const uint32_t r = Dec ? a - 1 : a + 1;
  const bool overflow = Dec ? a == 0x80000000u : a == 0x7FFFFFFFu;
  return HoldsOn<C>(carry != 0, r == 0, (r >> 31) != 0, overflow, r);
}

// Condition C after an outcome r with the CF (bit 0) and OF (bit 1) it noted.
template <int C, int W>
ZAVIK_HOT bool HoldsAfterOutcome(uint32_t r, uint32_t carried) {
  r &= Mask<W>;
  return HoldsOn<C>((carried & 1) != 0, r == 0, (r & SignBit<W>) != 0, (carried & 2) != 0, r);
}

// Condition C of the machine's flags, noted or written.
template <int C>
ZAVIK_HOT bool Holds(Cpu& m) {
  const PendingFlags& p = m.blockCache.pending;
  switch (p.kind) {
    case PendingKind::None: return HoldsOnFlags<C>(m);
    case PendingKind::Sub32: return HoldsAfterSub<C, DwordWidth>(p.a, p.b);
    case PendingKind::Sub8: return HoldsAfterSub<C, ByteWidth>(p.a, p.b);
    case PendingKind::Logic32: return HoldsAfterLogic<C, DwordWidth>(p.a);
    case PendingKind::Logic8: return HoldsAfterLogic<C, ByteWidth>(p.a);
    case PendingKind::Add32: return HoldsAfterAdd<C, DwordWidth>(p.a, p.b);
    case PendingKind::Add8: return HoldsAfterAdd<C, ByteWidth>(p.a, p.b);
    case PendingKind::Inc32: return HoldsAfterStep<C, false>(p.a, p.carry);
    case PendingKind::Dec32: return HoldsAfterStep<C, true>(p.a, p.carry);
    case PendingKind::Outcome8: return HoldsAfterOutcome<C, ByteWidth>(p.a, p.carry);
    case PendingKind::Outcome32: return HoldsAfterOutcome<C, DwordWidth>(p.a, p.carry);
  }
  return HoldsOnFlags<C>(m);
}

}  // namespace zavik::blocks386
