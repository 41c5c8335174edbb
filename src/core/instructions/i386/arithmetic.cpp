// Two-operand arithmetic and logic of the 80386 profile at 8, 16 and 32 bits: the eight
// operations of 0x00-0x3D, the immediate group 0x80-0x83, TEST and INC/DEC of a register.
#include "core/instructions/i386/i386.h"

namespace zavik::i386 {

// 0x00-0x3B: bit 0 wide, bit 1 the register is the destination; k = opcode >> 3.
uint32_t AluRm(Cpu& m, uint32_t eip) {
  const uint8_t opcode = m.InstrBytes[0];
  const int k = opcode >> 3;
  const OperandRef op = DecodeModRM(m, 1, opcode & 1);
  const uint32_t next = LeaveAt(m, eip + op.Length);
  WithWidth(op.Width, [&]<int W>() {
    const uint32_t reg = ReadRegister<W>(m, op.Reg);
    const uint32_t rm = ReadRm<W>(m, op);
    if (opcode & 2) {
      const uint32_t r = Alu<W>(m, k, reg, rm);
      if (k != 7) WriteRegister<W>(m, op.Reg, r);
    } else {
      const uint32_t r = Alu<W>(m, k, rm, reg);
      if (k != 7) WriteRm<W>(m, op, r);
    }
  });
  return next;
}

// 0x04, 0x05, ...: AL, AX or EAX with an immediate of the operand's width.
uint32_t AluAccumulator(Cpu& m, uint32_t eip) {
  const uint8_t opcode = m.InstrBytes[0];
  const int k = opcode >> 3;
  const int width = (opcode & 1) ? WideWidth(m) : ByteWidth;
  return WithWidth(width, [&]<int W>() {
    const uint32_t next = LeaveAt(m, eip + W);
    const uint32_t r = Alu<W>(m, k, ReadRegister<W>(m, EAX), Immediate<W>(m, 1));
    if (k != 7) WriteRegister<W>(m, EAX, r);
    return next;
  });
}

// 0x80 and 0x82: a byte operation with an imm8; 0x81: the operand's width and
// immediate; 0x83: the operand's width with an imm8 sign-extended to it.
uint32_t AluImmediate(Cpu& m, uint32_t eip) {
  const uint8_t opcode = m.InstrBytes[0];
  const OperandRef op = DecodeModRM(m, 1, opcode & 1);
  const int at = 1 + op.Length;
  return WithWidth(op.Width, [&]<int W>() {
    constexpr bool fullImmediate = W != ByteWidth;
    const bool byteImmediate = opcode != 0x81 || !fullImmediate;
    const uint32_t imm = byteImmediate ? SignExtend<ByteWidth>(InstrByte(m, at)) & Mask<W> : Immediate<W>(m, at);
    const uint32_t next = LeaveAt(m, eip + op.Length + (byteImmediate ? 1 : W));
    const uint32_t r = Alu<W>(m, op.Reg, ReadRm<W>(m, op), imm);
    if (op.Reg != 7) WriteRm<W>(m, op, r);
    return next;
  });
}

uint32_t TestRm(Cpu& m, uint32_t eip) {
  const OperandRef op = DecodeModRM(m, 1, m.InstrBytes[0] & 1);
  const uint32_t next = LeaveAt(m, eip + op.Length);
  WithWidth(op.Width, [&]<int W>() { Logic<W>(m, ReadRm<W>(m, op) & ReadRegister<W>(m, op.Reg)); });
  return next;
}

uint32_t TestAccumulator(Cpu& m, uint32_t eip) {
  const int width = (m.InstrBytes[0] & 1) ? WideWidth(m) : ByteWidth;
  return WithWidth(width, [&]<int W>() {
    Logic<W>(m, ReadRegister<W>(m, EAX) & Immediate<W>(m, 1));
    return LeaveAt(m, eip + W);
  });
}

// 0x40-0x47 INC, 0x48-0x4F DEC: CF stays.
uint32_t IncDecRegister(Cpu& m, uint32_t eip) {
  const uint8_t opcode = m.InstrBytes[0];
  const int r = opcode & 7;
  WithWidth(WideWidth(m), [&]<int W>() {
    const uint32_t carry = m.EFLAGS & CF;
    const uint32_t v = ReadRegister<W>(m, r);
    const uint32_t result = (opcode & 8) ? Sub<W>(m, v, 1) : Add<W>(m, v, 1);
    SetFlags(m, CF, carry);
    WriteRegister<W>(m, r, result);
  });
  return eip;
}

}  // namespace zavik::i386
