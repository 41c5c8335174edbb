// Stack instructions. Every stack access is a doubleword through SS:ESP; only POPFD
// changes EFLAGS.
#include "core/instructions/instructions.h"
#include "core/unsupported.h"

namespace zavik {

uint32_t PushSegment(Player& p, uint32_t eip) {
  GuestPush32(p, static_cast<uint32_t>(p.m.SegRegs[p.m.InstrBytes[0] >> 3]));
  return eip;
}

uint32_t PopSegment(Player& p, uint32_t eip) {
  const uint32_t v = GuestPop32(p);
  p.m.SegRegs[p.m.InstrBytes[0] >> 3] = static_cast<int32_t>(v);
  return eip;
}

// PUSH ESP stores the ESP of before the push.
uint32_t PushRegister(Player& p, uint32_t eip) {
  GuestPush32(p, Reg32(p.m, p.m.InstrBytes[0] & 7));
  return eip;
}

// POP ESP leaves ESP equal to the value read.
uint32_t PopRegister(Player& p, uint32_t eip) {
  const uint32_t v = GuestPop32(p);
  SetReg32(p.m, p.m.InstrBytes[0] & 7, v);
  return eip;
}

uint32_t PushAll(Player& p, uint32_t eip) {
  const uint32_t esp = Reg32(p.m, ESP);
  for (int r = EAX; r <= EDI; ++r) GuestPush32(p, r == ESP ? esp : Reg32(p.m, r));
  return eip;
}

// The ESP slot is popped and discarded.
uint32_t PopAll(Player& p, uint32_t eip) {
  for (int r = EDI; r >= EAX; --r) {
    const uint32_t v = GuestPop32(p);
    if (r != ESP) SetReg32(p.m, r, v);
  }
  return eip;
}

// Always a doubleword, also under 0x66.
uint32_t PushDwordImmediate(Player& p, uint32_t eip) {
  GuestPush32(p, InstrDword(p.m, 1));
  return LeaveAt(p.m, eip + 4);
}

uint32_t PushByteImmediate(Player& p, uint32_t eip) {
  GuestPush32(p, InstrSignedByte(p.m, 1));
  return LeaveAt(p.m, eip + 1);
}

// The destination's offset is decoded before the pop, so an ESP-based destination uses
// the ESP of before the instruction.
uint32_t PopRm(Player& p, uint32_t eip) {
  const OperandRef op = DecodeModRM(p, 1, WideFlag);
  if (op.Reg != 0) Unsupported(p, "0x8F with a reg field other than 0");
  const uint32_t next = LeaveAt(p.m, eip + op.Length);
  WriteOperand(p, op, GuestPop32(p));
  return next;
}

uint32_t PushFlags(Player& p, uint32_t eip) {
  if (p.m.OpSizePrefix) Unsupported(p, "PUSHF with a 16-bit operand");
  GuestPush32(p, p.m.EFLAGS);
  return eip;
}

uint32_t PopFlags(Player& p, uint32_t eip) {
  if (p.m.OpSizePrefix) Unsupported(p, "POPF with a 16-bit operand");
  p.m.EFLAGS = GuestPop32(p);
  return eip;
}

uint32_t EnterFrame(Player& p, uint32_t eip) {
  UnsupportedWithBox(p, "No function of 0xC8", "ENTER");
  return eip;
}

uint32_t LeaveFrame(Player& p, uint32_t eip) {
  p.m.Regs[ESP] = p.m.Regs[EBP];
  SetReg32(p.m, EBP, GuestPop32(p));
  return eip;
}

// The r/m value at the operand width, zero-extended, pushed as a doubleword.
void PushRm(Player& p, uint32_t value) { GuestPush32(p, value); }

}  // namespace zavik
