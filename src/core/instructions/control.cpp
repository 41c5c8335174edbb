// Control transfer: conditional and unconditional jumps, calls and returns, the counted
// loops, SETcc, and the far calls through which a guest reaches the system services.
// Relative targets count from EIP after the whole instruction, with 32-bit wrap; the
// operand-size prefix is not examined. None changes EFLAGS (apart from a system call).
#include "console/format.h"
#include "core/instructions/instructions.h"
#include "core/unsupported.h"
#include "services/dispatch.h"

namespace zavik {

namespace {

// The condition of a Jcc or SETcc opcode: n = (opcode >> 1) AND 7, inverted when the
// opcode is odd. The parity conditions are not supported.
bool Condition(Player& p, uint8_t opcode) {
  const uint32_t f = p.m.EFLAGS;
  const bool sf = f & SF;
  const bool of = f & OF;
  bool holds;
  switch ((opcode >> 1) & 7) {
    case 0: holds = of; break;
    case 1: holds = f & CF; break;
    case 2: holds = f & ZF; break;
    case 3: holds = f & (CF | ZF); break;
    case 4: holds = sf; break;
    case 5: Unsupported(p, "a parity condition");
    case 6: holds = sf != of; break;
    default: holds = (f & ZF) || sf != of; break;
  }
  return holds != static_cast<bool>(opcode & 1);
}

void JumpRelative(Machine& m, uint32_t displacement) { m.EIP += displacement; }

// Selectors 0xC4-0xC7 of a far call name the system-call gate.
bool IsGateSelector(uint32_t selector) { return selector >= 0xC4 && selector <= 0xC7; }

}  // namespace

void JccShort(Player& p) {
  Machine& m = p.m;
  m.EIP += 1;
  if (Condition(p, m.InstrBytes[0])) JumpRelative(m, InstrSignedByte(m, 1));
}

void JccNear(Player& p) {
  Machine& m = p.m;
  m.EIP += 4;
  if (Condition(p, m.InstrBytes[1])) JumpRelative(m, InstrDword(m, 2));
}

// The byte is always written: 1 when the condition holds, else 0. The reg field is not
// examined.
void Setcc(Player& p) {
  const OperandRef op = DecodeModRM(p, 2, 0);
  WriteOperand(p, op, Condition(p, p.m.InstrBytes[1]) ? 1 : 0);
  p.m.EIP += op.Length;
}

// EB FE jumps to its own first byte: the tick ends after it, and the loop does not count
// it, so a guest idling in such a loop costs one instruction per tick.
void JmpShort(Player& p) {
  Machine& m = p.m;
  m.EIP += 1;
  JumpRelative(m, InstrSignedByte(m, 1));
  if (m.InstrBytes[1] == 0xFE) m.EndTickAfterInstruction = true;
}

void JmpNear(Player& p) {
  Machine& m = p.m;
  m.EIP += 4;
  JumpRelative(m, InstrDword(m, 1));
}

// CS only takes the selector value: fetching ignores CS.
void JmpFar(Player& p) {
  Machine& m = p.m;
  m.EIP = InstrDword(m, 1);
  m.SegRegs[CS] = static_cast<int32_t>(InstrWord(m, 5));
}

void CallNear(Player& p) {
  Machine& m = p.m;
  m.EIP += 4;
  GuestPush32(p, m.EIP);
  JumpRelative(m, InstrDword(m, 1));
}

void Ret(Player& p) { p.m.EIP = GuestPop32(p); }

// ECX counts down as a 32-bit counter; the jump needs ECX != 0 and, for LOOPE and
// LOOPNE, ZF set or clear.
void LoopCounted(Player& p) {
  Machine& m = p.m;
  const uint8_t opcode = m.InstrBytes[0];
  const uint32_t ecx = Reg32(m, ECX) - 1;
  SetReg32(m, ECX, ecx);
  m.EIP += 1;
  const bool zf = m.EFLAGS & ZF;
  const bool holds = opcode == 0xE2 || (opcode == 0xE1 ? zf : !zf);
  if (ecx != 0 && holds) JumpRelative(m, InstrSignedByte(m, 1));
}

void Jecxz(Player& p) {
  Machine& m = p.m;
  m.EIP += 1;
  if (m.Regs[ECX] == 0) JumpRelative(m, InstrSignedByte(m, 1));
}

// CALL ptr16:32 transfers nothing and pushes nothing: the dispatcher gets the selector,
// whatever its value, and execution goes on after the call. With the "API" toggle on,
// every such call is logged and pauses the machine after it.
void CallFarGate(Player& p) {
  Machine& m = p.m;
  m.EIP += 6;
  if (p.con.Check1[TApi]) {
    LogWithRegisters(p, "APICALL : " + HexBytes(m.InstrBytes.data(), 7) + " OpCode");
    p.con.Set(TEmu, false);
  }
  ApiDispatch(p, static_cast<int32_t>(InstrWord(m, 5)));
}

void CallRm(Player& p, uint32_t target) {
  GuestPush32(p, p.m.EIP);
  p.m.EIP = target;
}

// CALL m16:32: the selector doubleword at Ea + 4 chooses between the system-call gate
// (0xC4-0xC7), unsupported selectors (the rest of 16..0x1FF) and a far call that pushes
// CS and the return offset. The memory operand is not written.
void CallFarRm(Player& p, const OperandRef& op) {
  Machine& m = p.m;
  if (op.IsRegister) Unsupported(p, "CALL FAR with a register operand");
  const int32_t selector = OperandSelector(m, op);
  const uint32_t offset = GuestReadDword(p, selector, static_cast<int32_t>(op.Ea));
  const uint32_t target = GuestReadDword(p, selector, static_cast<int32_t>(op.Ea + 4));
  if (target >= 16 && target <= 0x1FF) {
    if (!IsGateSelector(target)) Unsupported(p, "CALL FAR to selector " + Hex(target, 4));
    ApiDispatch(p, static_cast<int32_t>(target));
    return;
  }
  GuestPush32(p, static_cast<uint32_t>(m.SegRegs[CS]));
  GuestPush32(p, m.EIP);
  m.EIP = offset;
  m.SegRegs[CS] = static_cast<int32_t>(target);
}

void JmpRm(Player& p, uint32_t target) { p.m.EIP = target; }

void JmpFarRm(Player& p) { UnsupportedWithBox(p, "5", "JMP FAR through memory"); }

}  // namespace zavik
