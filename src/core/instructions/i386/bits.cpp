// The 80386 profile's bit instructions (BT, BTS, BTR, BTC, BSF, BSR, SETcc) and the 486's
// CMPXCHG, XADD and BSWAP.
#include <bit>

#include "core/instructions/i386/i386.h"

namespace zavik::i386 {

namespace {

// Tests bit `bit` of the operand and, for op 1 to 3, sets, clears or complements it. CF
// takes the bit; the other flags stay.
template <int W>
void TestBit(Cpu& m, const OperandRef& op, int kind, uint32_t bit) {
  const uint32_t v = ReadRm<W>(m, op);
  const uint32_t mask = 1u << bit;
  SetFlags(m, CF, FlagIf((v & mask) != 0, CF));
  switch (kind) {
    case 1: WriteRm<W>(m, op, v | mask); break;
    case 2: WriteRm<W>(m, op, v & ~mask); break;
    case 3: WriteRm<W>(m, op, v ^ mask); break;
    default: break;
  }
}

}  // namespace

// 0x0F 0xA3 BT, 0xAB BTS, 0xB3 BTR, 0xBB BTC with the bit offset in a register. In memory
// the offset is signed and reaches beyond the operand: the operand moves by whole words or
// doublewords.
uint32_t BitTest(Cpu& m, uint32_t eip) {
  const int kind = (m.InstrBytes[1] >> 3) & 3;
  OperandRef op = DecodeModRM(m, 2, WideFlag);
  const uint32_t next = LeaveAt(m, eip + op.Length);
  WithWidth(op.Width, [&]<int W>() {
    const uint32_t offset = ReadRegister<W>(m, op.Reg);
    if (!op.IsRegister) {
      const auto signedOffset = static_cast<int32_t>(SignExtend<W>(offset));
      op.Ea += static_cast<uint32_t>((signedOffset >> (W == DwordWidth ? 5 : 4)) * W);
    }
    TestBit<W>(m, op, kind, offset & (Bits<W> - 1));
  });
  return next;
}

// 0x0F 0xBA /4 BT, /5 BTS, /6 BTR, /7 BTC with an imm8 bit offset, cut to the width.
uint32_t BitTestImmediate(Cpu& m, uint32_t eip) {
  const OperandRef op = DecodeModRM(m, 2, WideFlag);
  const uint32_t next = LeaveAt(m, eip + op.Length + 1);
  if (op.Reg < 4) return InvalidOpcode(m, next);
  WithWidth(op.Width, [&]<int W>() { TestBit<W>(m, op, op.Reg - 4, InstrByte(m, 2 + op.Length) & (Bits<W> - 1)); });
  return next;
}

// 0x0F 0xBC BSF, 0xBD BSR: the index of the lowest or highest set bit of the source; a zero
// source sets ZF and leaves the destination as it was. The flags describe the source: ZF,
// SF and PF of it, CF, OF and AF cleared.
uint32_t BitScan(Cpu& m, uint32_t eip) {
  const bool reverse = m.InstrBytes[1] & 1;
  const OperandRef op = DecodeModRM(m, 2, WideFlag | RegIsDest);
  const uint32_t next = LeaveAt(m, eip + op.Length);
  WithWidth(op.Width, [&]<int W>() {
    const uint32_t s = ReadRm<W>(m, op);
    SetFlags(m, SixFlags, ResultFlags<W>(s));
    if (s == 0) return;
    const auto index = static_cast<uint32_t>(reverse ? 31 - std::countl_zero(s) : std::countr_zero(s));
    WriteRegister<W>(m, op.Reg, index);
  });
  return next;
}

// 0x0F 0xB0/0xB1: compares the accumulator with the operand (the flags of CMP); equal, the
// register goes into the operand; else the operand into the accumulator, and the operand
// is written back unchanged, as the processor does.
uint32_t CompareExchange(Cpu& m, uint32_t eip) {
  const OperandRef op = DecodeModRM(m, 2, m.InstrBytes[1] & 1);
  const uint32_t next = LeaveAt(m, eip + op.Length);
  WithWidth(op.Width, [&]<int W>() {
    const uint32_t d = ReadRm<W>(m, op);
    const uint32_t a = ReadRegister<W>(m, EAX);
    Sub<W>(m, a, d);
    if (a == d) {
      WriteRm<W>(m, op, ReadRegister<W>(m, op.Reg));
    } else {
      WriteRm<W>(m, op, d);
      WriteRegister<W>(m, EAX, d);
    }
  });
  return next;
}

// 0x0F 0xC0/0xC1: the register gets the operand, the operand the sum (flags of ADD).
uint32_t ExchangeAdd(Cpu& m, uint32_t eip) {
  const OperandRef op = DecodeModRM(m, 2, m.InstrBytes[1] & 1);
  const uint32_t next = LeaveAt(m, eip + op.Length);
  WithWidth(op.Width, [&]<int W>() {
    const uint32_t d = ReadRm<W>(m, op);
    const uint32_t sum = Add<W>(m, d, ReadRegister<W>(m, op.Reg));
    WriteRegister<W>(m, op.Reg, d);
    WriteRm<W>(m, op, sum);
  });
  return next;
}

uint32_t ByteSwap(Cpu& m, uint32_t eip) {
  const int r = m.InstrBytes[1] & 7;
  SetReg32(m, r, __builtin_bswap32(Reg32(m, r)));
  return eip;
}

// The byte is 1 when the condition holds, else 0; the reg field is not examined.
uint32_t Setcc(Cpu& m, uint32_t eip) {
  const OperandRef op = DecodeModRM(m, 2, 0);
  const uint32_t next = LeaveAt(m, eip + op.Length);
  WriteRm<ByteWidth>(m, op, Condition(m, m.InstrBytes[1] & 0xF) ? 1 : 0);
  return next;
}

}  // namespace zavik::i386

namespace zavik::i386 {

// 0x0F 0x18-0x1F with a ModR/M operand: the hint space, NOPs since the Pentium Pro, where
// compilers put ENDBR32 (F3 0F 1E FB) and the long NOPs (0F 1F). The 80386 had no such
// opcodes; the profile runs them as NOPs so that code built for a later processor runs.
uint32_t HintNop(Cpu& m, uint32_t eip) { return LeaveAt(m, eip + DecodeModRM(m, 2, WideFlag).Length); }

}  // namespace zavik::i386
