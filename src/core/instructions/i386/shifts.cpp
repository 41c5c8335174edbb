// The 80386 profile's shifts and rotates at every width: ROL, ROR, RCL, RCR, SHL, SHR,
// SAR by 1, by CL and by an imm8, and SHLD/SHRD. The count is cut to 5 bits; a count of 0
// changes nothing, flags included. CF is the last bit shifted out; OF is defined for a
// count of 1 and set by the same formula for the others; AF is cleared.
#include "core/instructions/i386/i386.h"

namespace zavik::i386 {

namespace {

template <int W>
bool Top(uint32_t v) {
  return (v & SignBit<W>) != 0;
}

// ROL and ROR change only CF and OF; RCL and RCR rotate through CF (the count taken
// modulo width + 1).
template <int W>
uint32_t Rotate(Machine& m, int op, uint32_t d, uint32_t count) {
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
template <int W>
uint32_t Shift(Machine& m, int op, uint32_t d, uint32_t count) {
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
  SetFlags(m, SixFlags, FlagIf(carry, CF) | FlagIf(Top<W>(before ^ r), OF) | ResultFlags<W>(r));
  return r;
}

}  // namespace

// 0xC0/0xC1 by an imm8, 0xD0/0xD1 by 1, 0xD2/0xD3 by CL.
uint32_t ShiftGroup(Cpu& m, uint32_t eip) {
  const uint8_t opcode = m.InstrBytes[0];
  const OperandRef op = DecodeModRM(m, 1, opcode & 1);
  uint32_t count = 1;
  uint32_t length = op.Length;
  if (opcode <= 0xC1) {
    count = InstrByte(m, 1 + op.Length);
    length += 1;
  } else if (opcode >= 0xD2) {
    count = Reg32(m, ECX);
  }
  count &= 0x1F;
  const uint32_t next = LeaveAt(m, eip + length);
  if (count == 0) return next;
  WithWidth(op.Width, [&]<int W>() {
    const uint32_t d = ReadRm<W>(m, op);
    WriteRm<W>(m, op, op.Reg < 4 ? Rotate<W>(m, op.Reg, d, count) : Shift<W>(m, op.Reg, d, count));
  });
  return next;
}

// 0x0F 0xA4/0xAC by an imm8, 0xA5/0xAD by CL: the r/m operand shifted with the register's
// bits coming in. A word operand with a count above 16 shifts on through the operand again
// (the register's bits, then the operand's own), as the processor does.
uint32_t DoubleShift(Cpu& m, uint32_t eip) {
  const uint8_t second = m.InstrBytes[1];
  const bool right = second >= 0xAC;
  const OperandRef op = DecodeModRM(m, 2, WideFlag);
  uint32_t count = Reg32(m, ECX);
  uint32_t length = op.Length;
  if (!(second & 1)) {
    count = InstrByte(m, 2 + op.Length);
    length += 1;
  }
  count &= 0x1F;
  const uint32_t next = LeaveAt(m, eip + length);
  if (count == 0) return next;
  WithWidth(op.Width, [&]<int W>() {
    const uint64_t d = ReadRm<W>(m, op);
    const uint64_t s = ReadRegister<W>(m, op.Reg);
    uint32_t before = 0, r = 0;
    bool carry = false;
    if (!right) {
      const uint64_t field = W == DwordWidth ? (d << 32) | s : (d << 32) | (s << 16) | d;
      before = static_cast<uint32_t>((field << (count - 1)) >> 32);
      r = static_cast<uint32_t>((field << count) >> 32) & Mask<W>;
      carry = Top<W>(before);
    } else {
      const uint64_t field = W == DwordWidth ? (s << 32) | d : (d << 32) | (s << 16) | d;
      before = static_cast<uint32_t>(field >> (count - 1));
      r = static_cast<uint32_t>(field >> count) & Mask<W>;
      carry = before & 1;
    }
    SetFlags(m, SixFlags, FlagIf(carry, CF) | FlagIf(Top<W>(before ^ r), OF) | ResultFlags<W>(r));
    WriteRm<W>(m, op, r);
  });
  return next;
}

}  // namespace zavik::i386
