// Control transfer: conditional and unconditional jumps, calls and returns, the counted
// loops, SETcc, and the far calls through which a guest reaches the system services.
// Relative targets count from EIP after the whole instruction, with 32-bit wrap; the
// operand-size prefix is not examined. None changes EFLAGS (apart from a system call).
#include "console/breakpoints.h"
#include "console/format.h"
#include "core/instructions/instructions.h"
#include "core/unsupported.h"
#include "services/dispatch.h"

namespace zavik {

namespace {

// Condition C (the low four bits of a Jcc or SETcc opcode): n = C >> 1 selects the test,
// an odd C inverts it. The parity conditions are not supported.
template <int C>
ZAVIK_HOT bool ConditionHolds(Player& p) {
  const uint32_t f = p.m.EFLAGS;
  const bool sf = f & SF;
  const bool of = f & OF;
  bool holds;
  if constexpr (C >> 1 == 0) {
    holds = of;
  } else if constexpr (C >> 1 == 1) {
    holds = f & CF;
  } else if constexpr (C >> 1 == 2) {
    holds = f & ZF;
  } else if constexpr (C >> 1 == 3) {
    holds = f & (CF | ZF);
  } else if constexpr (C >> 1 == 4) {
    holds = sf;
  } else if constexpr (C >> 1 == 5) {
    Unsupported(p, "a parity condition");
  } else if constexpr (C >> 1 == 6) {
    holds = sf != of;
  } else {
    holds = (f & ZF) || sf != of;
  }
  return holds != static_cast<bool>(C & 1);
}

// The same for a condition known only at run time (SETcc).
bool Condition(Player& p, uint8_t opcode) {
  switch (opcode & 0xF) {
    case 0x0: return ConditionHolds<0x0>(p);
    case 0x1: return ConditionHolds<0x1>(p);
    case 0x2: return ConditionHolds<0x2>(p);
    case 0x3: return ConditionHolds<0x3>(p);
    case 0x4: return ConditionHolds<0x4>(p);
    case 0x5: return ConditionHolds<0x5>(p);
    case 0x6: return ConditionHolds<0x6>(p);
    case 0x7: return ConditionHolds<0x7>(p);
    case 0x8: return ConditionHolds<0x8>(p);
    case 0x9: return ConditionHolds<0x9>(p);
    case 0xA: return ConditionHolds<0xA>(p);
    case 0xB: return ConditionHolds<0xB>(p);
    case 0xC: return ConditionHolds<0xC>(p);
    case 0xD: return ConditionHolds<0xD>(p);
    case 0xE: return ConditionHolds<0xE>(p);
    default: return ConditionHolds<0xF>(p);
  }
}

void JumpRelative(Machine& m, uint32_t displacement) { m.EIP += displacement; }

// Selectors 0xC4-0xC7 of a far call name the system-call gate.
bool IsGateSelector(uint32_t selector) { return selector >= 0xC4 && selector <= 0xC7; }

// The system call; while writes are watched, the services' writes into the watched
// ranges are found by comparing them around it.
void SystemCall(Player& p, int32_t selector) {
  if (!p.dbg.Watching()) [[likely]] {
    ApiDispatch(p, selector);
    return;
  }
  ServiceWriteWatch watch(p);
  ApiDispatch(p, selector);
  watch.Report();
}

}  // namespace

// A branch, not a selection: the host predicts it and fetches on, where a computed
// target would make the next fetch wait for the flags.
template <int C>
uint32_t JccShort(Player& p, uint32_t eip) {
  Machine& m = p.m;
  if (ConditionHolds<C>(p)) return LeaveAt(m, eip + 1 + InstrSignedByte(m, 1));
  return LeaveAt(m, eip + 1);
}

template <int C>
uint32_t JccNear(Player& p, uint32_t eip) {
  Machine& m = p.m;
  if (ConditionHolds<C>(p)) return LeaveAt(m, eip + 4 + InstrDword(m, 2));
  return LeaveAt(m, eip + 4);
}

template uint32_t JccShort<0x0>(Player&, uint32_t);
template uint32_t JccShort<0x1>(Player&, uint32_t);
template uint32_t JccShort<0x2>(Player&, uint32_t);
template uint32_t JccShort<0x3>(Player&, uint32_t);
template uint32_t JccShort<0x4>(Player&, uint32_t);
template uint32_t JccShort<0x5>(Player&, uint32_t);
template uint32_t JccShort<0x6>(Player&, uint32_t);
template uint32_t JccShort<0x7>(Player&, uint32_t);
template uint32_t JccShort<0x8>(Player&, uint32_t);
template uint32_t JccShort<0x9>(Player&, uint32_t);
template uint32_t JccShort<0xA>(Player&, uint32_t);
template uint32_t JccShort<0xB>(Player&, uint32_t);
template uint32_t JccShort<0xC>(Player&, uint32_t);
template uint32_t JccShort<0xD>(Player&, uint32_t);
template uint32_t JccShort<0xE>(Player&, uint32_t);
template uint32_t JccShort<0xF>(Player&, uint32_t);
template uint32_t JccNear<0x0>(Player&, uint32_t);
template uint32_t JccNear<0x1>(Player&, uint32_t);
template uint32_t JccNear<0x2>(Player&, uint32_t);
template uint32_t JccNear<0x3>(Player&, uint32_t);
template uint32_t JccNear<0x4>(Player&, uint32_t);
template uint32_t JccNear<0x5>(Player&, uint32_t);
template uint32_t JccNear<0x6>(Player&, uint32_t);
template uint32_t JccNear<0x7>(Player&, uint32_t);
template uint32_t JccNear<0x8>(Player&, uint32_t);
template uint32_t JccNear<0x9>(Player&, uint32_t);
template uint32_t JccNear<0xA>(Player&, uint32_t);
template uint32_t JccNear<0xB>(Player&, uint32_t);
template uint32_t JccNear<0xC>(Player&, uint32_t);
template uint32_t JccNear<0xD>(Player&, uint32_t);
template uint32_t JccNear<0xE>(Player&, uint32_t);
template uint32_t JccNear<0xF>(Player&, uint32_t);

// The byte is always written: 1 when the condition holds, else 0. The reg field is not
// examined.
uint32_t Setcc(Player& p, uint32_t /*eip*/) {
  const OperandRef op = DecodeModRM(p, 2, 0);
  WriteOperand(p, op, Condition(p, p.m.InstrBytes[1]) ? 1 : 0);
  p.m.EIP += op.Length;
  return p.m.EIP;
}

// EB FE jumps to its own first byte: the tick ends after it, and the loop does not count
// it, so a guest idling in such a loop costs one instruction per tick.
uint32_t JmpShort(Player& p, uint32_t eip) {
  Machine& m = p.m;
  if (m.InstrBytes[1] == 0xFE) m.EndTickAfterInstruction = m.LoopAttention = true;
  return LeaveAt(m, eip + 1 + InstrSignedByte(m, 1));
}

uint32_t JmpNear(Player& p, uint32_t eip) {
  Machine& m = p.m;
  return LeaveAt(m, eip + 4 + InstrDword(m, 1));
}

// CS only takes the selector value: fetching ignores CS.
uint32_t JmpFar(Player& p, uint32_t /*eip*/) {
  Machine& m = p.m;
  m.EIP = InstrDword(m, 1);
  m.SegRegs[CS] = static_cast<int32_t>(InstrWord(m, 5));
  return p.m.EIP;
}

// The return address is pushed with EIP already past the call, as a fault entry of the
// push shows it.
uint32_t CallNear(Player& p, uint32_t eip) {
  Machine& m = p.m;
  const uint32_t after = LeaveAt(m, eip + 4);
  GuestPush32(p, after);
  return LeaveAt(m, after + InstrDword(m, 1));
}

uint32_t Ret(Player& p, uint32_t /*eip*/) { return LeaveAt(p.m, GuestPop32(p)); }

// ECX counts down as a 32-bit counter; the jump needs ECX != 0 and, for LOOPE and
// LOOPNE, ZF set or clear.
uint32_t LoopCounted(Player& p, uint32_t /*eip*/) {
  Machine& m = p.m;
  const uint8_t opcode = m.InstrBytes[0];
  const uint32_t ecx = Reg32(m, ECX) - 1;
  SetReg32(m, ECX, ecx);
  m.EIP += 1;
  const bool zf = m.EFLAGS & ZF;
  const bool holds = opcode == 0xE2 || (opcode == 0xE1 ? zf : !zf);
  if (ecx != 0 && holds) JumpRelative(m, InstrSignedByte(m, 1));
  return p.m.EIP;
}

uint32_t Jecxz(Player& p, uint32_t /*eip*/) {
  Machine& m = p.m;
  m.EIP += 1;
  if (m.Regs[ECX] == 0) JumpRelative(m, InstrSignedByte(m, 1));
  return p.m.EIP;
}

// CALL ptr16:32 transfers nothing and pushes nothing: the dispatcher gets the selector,
// whatever its value, and execution goes on after the call. With the "API" toggle on,
// every such call is logged and pauses the machine after it.
uint32_t CallFarGate(Player& p, uint32_t /*eip*/) {
  Machine& m = p.m;
  m.EIP += 6;
  if (p.con.Check1[TApi]) {
    LogWithRegisters(p, "APICALL : " + HexBytes(m.InstrBytes.data(), 7) + " OpCode");
    p.con.Set(TEmu, false);
  }
  SystemCall(p, static_cast<int32_t>(InstrWord(m, 5)));
  m.LoopAttention = true;  // the call may have started a wait
  return p.m.EIP;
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
    SystemCall(p, static_cast<int32_t>(target));
    m.LoopAttention = true;
    return;
  }
  GuestPush32(p, static_cast<uint32_t>(m.SegRegs[CS]));
  GuestPush32(p, m.EIP);
  m.EIP = offset;
  m.SegRegs[CS] = static_cast<int32_t>(target);
}

void JmpRm(Player& p, uint32_t target) { p.m.EIP = target; }

uint32_t JmpFarRm(Player& p, uint32_t /*eip*/) {
  UnsupportedWithBox(p, "5", "JMP FAR through memory");
  return p.m.EIP;
}

}  // namespace zavik
