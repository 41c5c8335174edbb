/*
 * Predicts the EFLAGS value the player leaves after one instruction and tells which bits may
 * differ from the processor's. PlayerFlags picks a formula by cls and merges its bits into the
 * earlier flags; DepartureMask runs the predicates of DepartureTable on the same FlagInputs and
 * joins the bits of the rows that hold. The two share no state but must agree: when a formula
 * changes, the rows describing it have to change too. No instruction is executed here, so the
 * caller must supply the operands just as the rule receives them.
 */
#include "flag_rules.h"

#include <array>

#include "cpu_state.h"

namespace zavik::diff {

namespace {

// These are EFLAGS bit positions, so the masks apply directly to FlagInputs::flags. CF is bit 0,
// which lets the ADC and SBB cases add in.flags & CF as a plain 0 or 1.
constexpr uint32_t CF = 0x1, PF = 0x4, AF = 0x10, ZF = 0x40, SF = 0x80, OF = 0x800;

uint32_t Bit(bool on, uint32_t flag) { return on ? flag : 0; }
// Width 4 is handled apart because shifting a 32-bit 1 by 32 is undefined; widths 1 and 2 give
// 0xFF and 0xFFFF.
uint32_t WidthMask(int width) { return width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1; }
uint32_t TopBit(int width) { return 1u << (8 * width - 1); }

// AluAdd (d, s): the 32-bit sum; OF when the result's sign differs from d's.
uint32_t AddFlags(uint32_t d, uint32_t s) {
  // The 64-bit sum keeps the carry in bit 32. For d = 0xFFFFFFFF and s = 1 it is 0x100000000: r is
  // 0, so CF and ZF are set, and OF as well because the sign went from 1 to 0.
  const uint64_t sum = uint64_t{d} + s;
  const auto r = static_cast<uint32_t>(sum);
  const bool sf = r >> 31;
  return Bit(sum >> 32, CF) | Bit(r == 0, ZF) | Bit(sf, SF) | Bit(sf != (d >> 31), OF);
}

// AluOr on a result r.
uint32_t OrFlags(uint32_t r) { return Bit(r == 0, ZF) | Bit(r >> 31, SF); }

// AluSub (a, b, size code): CF and ZF on the whole values, SF and OF at byte or 32-bit rules.
uint32_t SubFlags(uint32_t a, uint32_t b, bool byteRules) {
  uint32_t f = Bit(a < b, CF) | Bit(a == b, ZF);
  bool sf, less;
  // Byte rules read a = 0x80 as -128: it is less than b = 1 while the difference 0x7F is positive,
  // so OF is set. The word 0x8000 minus 1 goes through the other branch, where both are positive,
  // and OF stays clear.
  if (byteRules) {
    sf = static_cast<int8_t>(a - b) < 0;
    less = static_cast<int8_t>(a) < static_cast<int8_t>(b);
  } else {
    sf = static_cast<int32_t>(a - b) < 0;
    less = static_cast<int32_t>(a) < static_cast<int32_t>(b);
  }
  return f | Bit(sf, SF) | Bit(sf != less, OF);
}

// AluDec (v) at a width: SF for v = 0 only; OF when the result is all ones below the sign bit.
uint32_t DecFlags(uint32_t v, int width) {
  const uint32_t r = (v - 1) & WidthMask(width);
  const uint32_t low = TopBit(width) - 1;
  return Bit(v == 0, SF) | Bit(r == 0, ZF) | Bit((r & low) == low, OF);
}

// The one-bit primitives of the shift group and their flags.
struct OneBit {
  uint32_t r;
  bool cf, zf, sf, of;
};
OneBit ShiftLeftOne(uint32_t v) {
  const uint32_t r = v << 1;
  return {r, bool(v >> 31), r == 0, bool(r >> 31), bool(r >> 31) != bool(v >> 31)};
}
OneBit ShiftRightOne(uint32_t v) { return {v >> 1, bool(v & 1), (v >> 1) == 0, bool(v >> 31), false}; }

// The shift group: count one-bit steps on a 32-bit working value. CF gets each step's carry
// (taken at the operand width), ZF, SF and OF come from the primitive.
uint32_t ShiftFlags(const FlagInputs& in) {
  uint32_t f = in.flags;
  // A count of 0 and op 6 leave every flag alone; IsShift repeats this test so that no departure
  // is claimed for them.
  if (in.count == 0 || in.op == 6) return f;
  const uint32_t m = TopBit(in.width);
  uint32_t d = in.d;
  for (int i = 0; i < in.count; ++i) {
    // The old CF has to be read before f is rewritten at the end of the step, since ops 2 and 3
    // rotate through it.
    const bool top = (d & m) != 0, low = d & 1, cfBefore = f & CF;
    const bool left = in.op == 0 || in.op == 2 || in.op == 4;
    const OneBit step = left ? ShiftLeftOne(d) : ShiftRightOne(d);
    const bool cy = left ? top : low;
    uint32_t enters = 0;  // the bit a rotate or SAR brings in
    if (in.op == 0) enters = cy;
    if (in.op == 1 && cy) enters = m;
    if (in.op == 2) enters = cfBefore;
    if (in.op == 3 && cfBefore) enters = m;
    if (in.op == 7) enters = d & m;
    // ZF comes from step.r, before the entering bit is merged: a 32-bit rotate left of 0x80000000
    // by one leaves d = 1 with ZF set. d is not cut to the operand width, so bits pushed out of a
    // byte stay in it and count for ZF in later steps.
    d = step.r | enters;
    f = (f & ~(CF | ZF | SF | OF)) | Bit(cy, CF) | Bit(step.zf, ZF) | Bit(step.sf, SF) | Bit(step.of, OF);
  }
  return f;
}

bool Narrow(const FlagInputs& in) { return in.width < 4; }
bool IsAddKind(const FlagInputs& in) { return in.cls == FlagClass::Add; }
// False for a repeated CMPS or SCAS that compared nothing, so the AluSub rows skip it and the
// repeat-prefix row alone covers that case.
bool IsSubKind(const FlagInputs& in) { return in.cls == FlagClass::Sub && in.compared; }
bool IsShift(const FlagInputs& in) { return in.cls == FlagClass::Shift && in.count != 0 && in.op != 6; }
bool IsRotate(const FlagInputs& in) { return IsShift(in) && in.op <= 3; }
bool IsSbbWithCarry(const FlagInputs& in) { return IsSubKind(in) && in.op == 3 && (in.flags & CF); }
// The second operand has bits above the operand width: a sign-extended immediate.
bool WideSource(const FlagInputs& in) { return Narrow(in) && (in.s & ~WidthMask(in.width)) != 0; }

// Rows are independent and may overlap; their order has no effect on the mask. An ADD of two bytes
// matches the PF and AF row and the narrow AluAdd row, which together give 0x8D5, all six flags.
// The classes None and Exact match no row.
constexpr std::array DepartureTable = {
    Departure{"AluAdd, AluOr and AluSub clear PF and AF; the processor computes them", PF | AF,
              [](const FlagInputs& in) {
                return in.cls == FlagClass::Add || in.cls == FlagClass::Or || in.cls == FlagClass::Inc ||
                       IsSubKind(in);
              }},
    Departure{"AluDec and AluMul leave PF and AF as they were", PF | AF,
              [](const FlagInputs& in) { return in.cls == FlagClass::Dec || in.cls == FlagClass::Mul; }},
    Departure{"AluAdd on byte and word operands: CF, ZF, SF and OF describe the 32-bit sum", CF | ZF | SF | OF,
              [](const FlagInputs& in) { return IsAddKind(in) && Narrow(in); }},
    Departure{"INC of a byte or word: ZF, SF and OF describe the 32-bit sum", ZF | SF | OF,
              [](const FlagInputs& in) { return in.cls == FlagClass::Inc && Narrow(in); }},
    Departure{"AluAdd's OF: set when the result's sign differs from the first operand's", OF,
              [](const FlagInputs& in) {
                return (IsAddKind(in) || in.cls == FlagClass::Inc) && !Narrow(in);
              }},
    Departure{"ADC adds CF to the source with 32-bit wrap-around (0xFFFFFFFF + 1 = 0, no carry)", CF,
              [](const FlagInputs& in) { return IsAddKind(in) && in.op == 2 && (in.flags & CF) && in.s == 0xFFFFFFFF; }},
    Departure{"AluSub on words: SF and OF follow the 32-bit difference of the zero-extended words", SF | OF,
              [](const FlagInputs& in) { return IsSubKind(in) && in.width == 2; }},
    Departure{"Sign-extended immediates of 0x80 and 0x83 reach AluSub as 32-bit values", CF | ZF | SF | OF,
              [](const FlagInputs& in) { return IsSubKind(in) && WideSource(in); }},
    Departure{"Sign-extended immediates of 0x80 and 0x83 reach AluOr's 32-bit result", ZF | SF,
              [](const FlagInputs& in) { return in.cls == FlagClass::Or && WideSource(in); }},
    Departure{"SBB adds CF to the subtrahend with 32-bit wrap-around, beyond the operand width", CF | ZF | SF | OF,
              [](const FlagInputs& in) { return IsSbbWithCarry(in) && (in.s & WidthMask(in.width)) == WidthMask(in.width); }},
    Departure{"SBB takes OF from the subtrahend plus CF as one operand, which can change its sign", OF,
              [](const FlagInputs& in) { return IsSbbWithCarry(in) && (in.s & WidthMask(in.width)) == TopBit(in.width) - 1; }},
    Departure{"AluOr on byte and word results: SF is bit 31 of the 32-bit value", SF,
              [](const FlagInputs& in) { return in.cls == FlagClass::Or && Narrow(in); }},
    Departure{"AluDec: SF only for an operand of 0; OF also for a result of all ones", SF | OF,
              [](const FlagInputs& in) { return in.cls == FlagClass::Dec; }},
    Departure{"AluMul sets ZF for a zero product and clears SF (undefined on the processor)", ZF | SF,
              [](const FlagInputs& in) { return in.cls == FlagClass::Mul; }},
    Departure{"NEG, DIV, IDIV and IMUL r32, r/m32 change no flag", CF | PF | AF | ZF | SF | OF,
              [](const FlagInputs& in) { return in.cls == FlagClass::Keep; }},
    Departure{"IMUL with an immediate clears CF and OF and leaves the other flags", CF | PF | AF | ZF | SF | OF,
              [](const FlagInputs& in) { return in.cls == FlagClass::ImulImm; }},
    Departure{"Shifts and rotates of bytes and words: ZF, SF and OF describe the 32-bit working value",
              ZF | SF | OF, [](const FlagInputs& in) { return IsShift(in) && Narrow(in); }},
    Departure{"Rotates set ZF, SF and OF from the one-bit shift primitives", ZF | SF | OF, IsRotate},
    Departure{"SHR: SF is bit 31 before the last step, OF is 0", SF | OF,
              [](const FlagInputs& in) { return IsShift(in) && in.op == 5; }},
    Departure{"Shifts leave PF and AF as they were", PF | AF,
              [](const FlagInputs& in) { return IsShift(in) && in.op >= 4; }},
    Departure{"OF after a shift or rotate by more than one (undefined on the processor)", OF,
              [](const FlagInputs& in) { return IsShift(in) && in.count > 1; }},
    Departure{"A repeat prefix sets ZF (0xF3) or clears it (0xF2) before the string instruction", ZF,
              [](const FlagInputs& in) {
                return in.rep != 0 && (in.cls == FlagClass::StrMove || (in.cls == FlagClass::Sub && !in.compared));
              }},
};

}  // namespace

uint32_t PlayerFlags(const FlagInputs& in) {
  const uint32_t six = CF | PF | AF | ZF | SF | OF;
  // Cases that start from rest clear PF and AF along with the flags they compute; cases that start
  // from in.flags keep whatever they do not mask out.
  const uint32_t rest = in.flags & ~six;
  switch (in.cls) {
    case FlagClass::None:
    case FlagClass::Exact:
    case FlagClass::Keep:
      return in.flags;
    case FlagClass::Add:
      // The carry is added to the source before the call, in 32 bits: s = 0xFFFFFFFF with CF set
      // becomes 0, and AddFlags then reports no carry.
      return rest | AddFlags(in.d, in.op == 2 ? in.s + (in.flags & CF) : in.s);
    case FlagClass::Or: {
      const uint32_t r = in.op == 4 ? in.d & in.s : in.op == 6 ? in.d ^ in.s : in.d | in.s;
      return rest | OrFlags(r);
    }
    case FlagClass::Sub:
      if (!in.compared) return (in.flags & ~ZF) | Bit(in.rep == 0xF3, ZF);
      // Only width 1 selects the byte rules. The subtrahend may have sign-extension bits: d = 0xFF
      // against s = 0xFFFFFFFF compares as below, giving CF and no ZF.
      return rest | SubFlags(in.d, in.op == 3 ? in.s + (in.flags & CF) : in.s, in.width == 1);
    case FlagClass::Inc:
      return rest | (in.flags & CF) | (AddFlags(in.d, 1) & ~CF);
    case FlagClass::Dec:
      return (in.flags & ~(ZF | SF | OF)) | DecFlags(in.d, in.width);
    case FlagClass::Mul: {
      const bool wide = in.width == 4;
      // The cast widens the 32-bit case so that the upper half survives. At width 1, 0x10 * 0x10 =
      // 0x100 has a nonzero upper byte, and CF and OF are set together.
      const uint64_t product = wide ? uint64_t{in.d} * in.s : (in.d & 0xFF) * (in.s & 0xFF);
      const bool high = wide ? (product >> 32) != 0 : (product & 0xFF00) != 0;
      return (in.flags & ~(CF | ZF | SF | OF)) | Bit(high, CF | OF) | Bit(product == 0, ZF);
    }
    case FlagClass::ImulImm:
      return in.flags & ~(CF | OF);
    case FlagClass::Shift:
      return ShiftFlags(in);
    case FlagClass::StrMove:
      return in.rep ? (in.flags & ~ZF) | Bit(in.rep == 0xF3, ZF) : in.flags;
  }
  // Every enumerator returns above; this line serves a cls value outside the enumeration.
  return in.flags;
}

std::span<const Departure> Departures() { return DepartureTable; }

uint32_t DepartureMask(const FlagInputs& in) {
  uint32_t mask = 0;
  for (const Departure& d : DepartureTable)
    if (d.applies(in)) mask |= d.flags;
  return mask;
}

std::string FlagNames(uint32_t mask) {
  static constexpr std::pair<uint32_t, const char*> Names[] = {
      {CF, "CF"}, {PF, "PF"}, {AF, "AF"}, {ZF, "ZF"}, {SF, "SF"}, {0x200, "IF"}, {0x400, "DF"}, {OF, "OF"}};
  std::string out;
  for (const auto& [bit, name] : Names)
    if (mask & bit) out += (out.empty() ? "" : " ") + std::string(name);
  // IF and DF have names in the list, so 0x600 removes them here; bits in neither FlagBits nor
  // those two share a single label.
  if (mask & ~(FlagBits | 0x600)) out += (out.empty() ? "" : " ") + std::string("other bits");
  return out;
}

}  // namespace zavik::diff
