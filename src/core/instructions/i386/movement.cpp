// The 80386 profile's data movement at every width: MOV in all its forms, LEA, XCHG,
// MOVZX/MOVSX, CBW/CWDE/CWD/CDQ and XLAT. None changes EFLAGS.
#include "core/instructions/i386/i386.h"

namespace zavik::i386 {

// 0x88-0x8B: bit 0 wide, bit 1 the register is the destination.
uint32_t MovRm(Cpu& m, uint32_t eip) {
  const uint8_t opcode = m.InstrBytes[0];
  const OperandRef op = DecodeModRM(m, 1, opcode & 1);
  const uint32_t next = LeaveAt(m, eip + op.Length);
  WithWidth(op.Width, [&]<int W>() {
    if (opcode & 2) {
      WriteRegister<W>(m, op.Reg, ReadRm<W>(m, op));
    } else {
      WriteRm<W>(m, op, ReadRegister<W>(m, op.Reg));
    }
  });
  return next;
}

// A segment register (ES, CS, SS, DS, FS, GS) into a register (zero-extended) or a word of
// memory. 6 and 7 name none.
uint32_t MovFromSegment(Cpu& m, uint32_t eip) {
  const OperandRef op = DecodeModRM(m, 1, WideFlag);
  const uint32_t next = LeaveAt(m, eip + op.Length);
  if (op.Reg > GS) return InvalidOpcode(m, next);
  const auto selector = static_cast<uint32_t>(m.SegRegs[op.Reg]) & 0xFFFF;
  if (op.IsRegister) {
    WriteRegister(m, static_cast<int>(op.Ea), op.Width, selector);
  } else {
    WriteRm<WordWidth>(m, op, selector);
  }
  return next;
}

// A word into a segment register; CS cannot be loaded so.
uint32_t MovToSegment(Cpu& m, uint32_t eip) {
  const OperandRef op = DecodeModRM(m, 1, WideFlag);
  const uint32_t next = LeaveAt(m, eip + op.Length);
  if (op.Reg > GS || op.Reg == CS) return InvalidOpcode(m, next);
  m.SegRegs[op.Reg] = static_cast<int32_t>(ReadRm<WordWidth>(m, op));
  return next;
}

// LEA of a register operand is refused.
uint32_t Lea(Cpu& m, uint32_t eip) {
  const OperandRef op = DecodeModRM(m, 1, WideFlag | RegIsDest);
  const uint32_t next = LeaveAt(m, eip + op.Length);
  if (op.IsRegister) return InvalidOpcode(m, next);
  WriteRegister(m, op.Reg, op.Width, op.Ea);
  return next;
}

uint32_t XchgRm(Cpu& m, uint32_t eip) {
  const OperandRef op = DecodeModRM(m, 1, m.InstrBytes[0] & 1);
  const uint32_t next = LeaveAt(m, eip + op.Length);
  WithWidth(op.Width, [&]<int W>() {
    const uint32_t rm = ReadRm<W>(m, op);
    const uint32_t reg = ReadRegister<W>(m, op.Reg);
    WriteRm<W>(m, op, reg);
    WriteRegister<W>(m, op.Reg, rm);
  });
  return next;
}

// 0x90-0x97: XCHG of the accumulator with a register; 0x90 is NOP.
uint32_t XchgAccumulator(Cpu& m, uint32_t eip) {
  const int r = m.InstrBytes[0] & 7;
  const int width = WideWidth(m);
  const uint32_t a = ReadRegister(m, EAX, width);
  WriteRegister(m, EAX, width, ReadRegister(m, r, width));
  WriteRegister(m, r, width, a);
  return eip;
}

// 0xA0-0xA3: the accumulator and the memory at a doubleword offset, DS unless overridden.
uint32_t MovDirectOffset(Cpu& m, uint32_t eip) {
  const uint8_t opcode = m.InstrBytes[0];
  const uint32_t offset = InstrDword(m, 1);
  const uint32_t next = LeaveAt(m, eip + 4);
  const int32_t selector = m.SegRegs[SegmentIndex(m, DS)];
  const int width = (opcode & 1) ? WideWidth(m) : ByteWidth;
  if (opcode & 2) {
    WriteMemory(m, selector, offset, width, ReadRegister(m, EAX, width));
  } else {
    WriteRegister(m, EAX, width, ReadMemory(m, selector, offset, width));
  }
  return next;
}

// 0xB0-0xB7 a byte register, 0xB8-0xBF a word or doubleword register.
uint32_t MovRegisterImmediate(Cpu& m, uint32_t eip) {
  const uint8_t opcode = m.InstrBytes[0];
  const int width = (opcode & 8) ? WideWidth(m) : ByteWidth;
  return WithWidth(width, [&]<int W>() {
    WriteRegister<W>(m, opcode & 7, Immediate<W>(m, 1));
    return LeaveAt(m, eip + W);
  });
}

// 0xC6 /0 and 0xC7 /0; the other reg fields are refused.
uint32_t MovRmImmediate(Cpu& m, uint32_t eip) {
  const OperandRef op = DecodeModRM(m, 1, m.InstrBytes[0] & 1);
  return WithWidth(op.Width, [&]<int W>() {
    const uint32_t next = LeaveAt(m, eip + op.Length + W);
    if (op.Reg != 0) return InvalidOpcode(m, next);
    WriteRm<W>(m, op, Immediate<W>(m, 1 + op.Length));
    return next;
  });
}

// 0x0F 0xB6/0xBE from a byte, 0xB7/0xBF from a word; 0xBE and 0xBF sign-extend. The
// destination is a word under 0x66, else a doubleword.
uint32_t MovExtend(Cpu& m, uint32_t eip) {
  const uint8_t second = m.InstrBytes[1];
  const bool fromWord = second & 1;
  const bool signExtend = second & 8;
  const OperandRef op = DecodeModRM(m, 2, RegIsDest);  // a byte operand; a word read below
  const uint32_t next = LeaveAt(m, eip + op.Length);
  uint32_t v = 0;
  if (fromWord) {
    v = ReadRm<WordWidth>(m, op);
    if (signExtend) v = SignExtend<WordWidth>(v);
  } else {
    v = ReadRm<ByteWidth>(m, op);
    if (signExtend) v = SignExtend<ByteWidth>(v);
  }
  WriteRegister(m, op.Reg, WideWidth(m), v);
  return next;
}

// 0x98: CBW (AX <- AL) under 0x66, else CWDE (EAX <- AX). 0x99: CWD (DX:AX) under 0x66,
// else CDQ (EDX:EAX): the sign of the accumulator.
uint32_t ConvertAccumulator(Cpu& m, uint32_t eip) {
  const bool word = m.OpSizePrefix != 0;
  if (m.InstrBytes[0] == 0x98) {
    if (word) {
      WriteRegister<WordWidth>(m, EAX, SignExtend<ByteWidth>(Reg32(m, EAX)));
    } else {
      SetReg32(m, EAX, SignExtend<WordWidth>(Reg32(m, EAX)));
    }
  } else if (word) {
    WriteRegister<WordWidth>(m, EDX, (Reg32(m, EAX) & 0x8000) ? 0xFFFF : 0);
  } else {
    SetReg32(m, EDX, m.Regs[EAX] < 0 ? 0xFFFFFFFFu : 0);
  }
  return eip;
}

// AL <- the byte at DS:EBX + AL (a segment override replaces DS).
uint32_t Xlat(Cpu& m, uint32_t eip) {
  const uint32_t at = Reg32(m, EBX) + (Reg32(m, EAX) & 0xFF);
  WriteRegister<ByteWidth>(m, EAX, ReadMemory<ByteWidth>(m, m.SegRegs[SegmentIndex(m, DS)], at));
  return eip;
}

}  // namespace zavik::i386
