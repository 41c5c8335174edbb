// The 80386 profile's shifts and rotates at every width: ROL, ROR, RCL, RCR, SHL, SHR,
// SAR by 1, by CL and by an imm8, and SHLD/SHRD. The count is cut to 5 bits; a count of 0
// changes nothing, flags included. CF is the last bit shifted out; OF is defined for a
// count of 1 and set by the same formula for the others; AF is cleared.
#include "core/instructions/i386/shift_rules.h"

namespace zavik::i386 {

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
