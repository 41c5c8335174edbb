// The 80386 profile's control transfers: Jcc on every condition (the parity ones
// included), JMP and CALL near, RET and RET imm16, LOOP/LOOPE/LOOPNE and JECXZ. Relative
// targets count from the end of the instruction; under 0x66 a target is cut to 16 bits and
// CALL and RET move words. The far forms, which reach the system-call gate, are the legacy
// handlers.
#include "core/instructions/i386/i386.h"

namespace zavik::i386 {

uint32_t JccShort(Cpu& m, uint32_t eip) {
  const uint32_t after = eip + 1;
  if (Condition(m, m.InstrBytes[0] & 0xF)) return LeaveAt(m, Target(m, after + InstrSignedByte(m, 1)));
  return LeaveAt(m, after);
}

// 0x0F 0x80-0x8F: a doubleword displacement, a word under 0x66.
uint32_t JccNear(Cpu& m, uint32_t eip) {
  return WithStackWidth(m, [&]<int W>() {
    const uint32_t after = eip + W;
    if (!Condition(m, m.InstrBytes[1] & 0xF)) return LeaveAt(m, after);
    return LeaveAt(m, Target(m, after + SignExtend<W>(Immediate<W>(m, 2))));
  });
}

// EB FE, a jump to itself, ends the tick as in the legacy rules (an idle loop costs one
// instruction per tick).
uint32_t JmpShort(Cpu& m, uint32_t eip) {
  if (m.InstrBytes[1] == 0xFE && !m.OpSizePrefix) m.EndTickAfterInstruction = m.LoopAttention = true;
  return LeaveAt(m, Target(m, eip + 1 + InstrSignedByte(m, 1)));
}

uint32_t JmpNear(Cpu& m, uint32_t eip) {
  return WithStackWidth(m, [&]<int W>() {
    const uint32_t after = eip + W;
    return LeaveAt(m, Target(m, after + SignExtend<W>(Immediate<W>(m, 1))));
  });
}

// The return address is pushed with EIP already past the call.
uint32_t CallNear(Cpu& m, uint32_t eip) {
  return WithStackWidth(m, [&]<int W>() {
    const uint32_t after = LeaveAt(m, eip + W);
    const uint32_t target = Target(m, after + SignExtend<W>(Immediate<W>(m, 1)));
    Push<W>(m, after);
    return LeaveAt(m, target);
  });
}

// 0xC3 RET, 0xC2 RET imm16 (then imm16 bytes more are released).
uint32_t Ret(Cpu& m, uint32_t /*eip*/) {
  const uint32_t release = m.InstrBytes[0] == 0xC2 ? InstrWord(m, 1) : 0;
  return WithStackWidth(m, [&]<int W>() {
    const uint32_t target = Pop<W>(m);
    SetReg32(m, ESP, Reg32(m, ESP) + release);
    return LeaveAt(m, target);
  });
}

// ECX counts down as a 32-bit counter; the jump needs ECX != 0 and, for LOOPE and LOOPNE,
// ZF set or clear. No flag changes.
uint32_t LoopCounted(Cpu& m, uint32_t eip) {
  const uint8_t opcode = m.InstrBytes[0];
  const uint32_t ecx = Reg32(m, ECX) - 1;
  SetReg32(m, ECX, ecx);
  const bool zf = m.EFLAGS & ZF;
  const bool holds = opcode == 0xE2 || (opcode == 0xE1 ? zf : !zf);
  if (ecx != 0 && holds) return LeaveAt(m, Target(m, eip + 1 + InstrSignedByte(m, 1)));
  return LeaveAt(m, eip + 1);
}

uint32_t Jecxz(Cpu& m, uint32_t eip) {
  if (m.Regs[ECX] == 0) return LeaveAt(m, Target(m, eip + 1 + InstrSignedByte(m, 1)));
  return LeaveAt(m, eip + 1);
}

}  // namespace zavik::i386
