// Stack instructions. Every stack access is a doubleword through SS:ESP; only POPFD
// changes EFLAGS.
#include "core/instructions/instructions.h"
#include "core/unsupported.h"

namespace zavik {

uint32_t PushSegment(Cpu& m, uint32_t eip) {
  GuestPush32(m, static_cast<uint32_t>(m.SegRegs[m.InstrBytes[0] >> 3]));
  return eip;
}

uint32_t PopSegment(Cpu& m, uint32_t eip) {
  const uint32_t v = GuestPop32(m);
  m.SegRegs[m.InstrBytes[0] >> 3] = static_cast<int32_t>(v);
  return eip;
}

// PUSH ESP stores the ESP of before the push.
uint32_t PushRegister(Cpu& m, uint32_t eip) {
  GuestPush32(m, Reg32(m, m.InstrBytes[0] & 7));
  return eip;
}

// POP ESP leaves ESP equal to the value read.
uint32_t PopRegister(Cpu& m, uint32_t eip) {
  const uint32_t v = GuestPop32(m);
  SetReg32(m, m.InstrBytes[0] & 7, v);
  return eip;
}

uint32_t PushAll(Cpu& m, uint32_t eip) {
  const uint32_t esp = Reg32(m, ESP);
  for (int r = EAX; r <= EDI; ++r) GuestPush32(m, r == ESP ? esp : Reg32(m, r));
  return eip;
}

// The ESP slot is popped and discarded.
uint32_t PopAll(Cpu& m, uint32_t eip) {
  for (int r = EDI; r >= EAX; --r) {
    const uint32_t v = GuestPop32(m);
    if (r != ESP) SetReg32(m, r, v);
  }
  return eip;
}

// Always a doubleword, also under 0x66.
uint32_t PushDwordImmediate(Cpu& m, uint32_t eip) {
  GuestPush32(m, InstrDword(m, 1));
  return LeaveAt(m, eip + 4);
}

uint32_t PushByteImmediate(Cpu& m, uint32_t eip) {
  GuestPush32(m, InstrSignedByte(m, 1));
  return LeaveAt(m, eip + 1);
}

// The destination's offset is decoded before the pop, so an ESP-based destination uses
// the ESP of before the instruction.
uint32_t PopRm(Cpu& m, uint32_t eip) {
  const OperandRef op = DecodeModRM(m, 1, WideFlag);
  if (op.Reg != 0) Unsupported(m, "0x8F with a reg field other than 0");
  const uint32_t next = LeaveAt(m, eip + op.Length);
  WriteOperand(m, op, GuestPop32(m));
  return next;
}

uint32_t PushFlags(Cpu& m, uint32_t eip) {
  if (m.OpSizePrefix) Unsupported(m, "PUSHF with a 16-bit operand");
  GuestPush32(m, m.EFLAGS);
  return eip;
}

uint32_t PopFlags(Cpu& m, uint32_t eip) {
  if (m.OpSizePrefix) Unsupported(m, "POPF with a 16-bit operand");
  m.EFLAGS = GuestPop32(m);
  return eip;
}

uint32_t EnterFrame(Cpu& m, uint32_t eip) {
  UnsupportedWithBox(m, "No function of 0xC8", "ENTER");
  return eip;
}

uint32_t LeaveFrame(Cpu& m, uint32_t eip) {
  m.Regs[ESP] = m.Regs[EBP];
  SetReg32(m, EBP, GuestPop32(m));
  return eip;
}

// The r/m value at the operand width, zero-extended, pushed as a doubleword.
void PushRm(Cpu& m, uint32_t value) { GuestPush32(m, value); }

}  // namespace zavik
