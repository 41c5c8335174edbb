// Control transfer: conditional and unconditional jumps, calls and returns, the counted
// loops, SETcc, and the far calls through which a guest reaches the system services.
// Relative targets count from EIP after the whole instruction, with 32-bit wrap; the
// operand-size prefix is not examined. None changes EFLAGS (apart from a system call).
#include <array>
#include <utility>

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

// The same for a condition known only at run time (SETcc), by the low four bits of the
// opcode.
template <size_t... C>
constexpr std::array<bool (*)(Player&), sizeof...(C)> ConditionForms(std::index_sequence<C...>) {
  return {&ConditionHolds<static_cast<int>(C)>...};
}
constexpr auto ConditionTable = ConditionForms(std::make_index_sequence<16>{});

bool Condition(Player& p, uint8_t opcode) { return ConditionTable[opcode & 0xF](p); }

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

ZAVIK_CONDITIONS(JccShort)
ZAVIK_CONDITIONS(JccNear)

// The byte is always written: 1 when the condition holds, else 0. The reg field is not
// examined.
uint32_t Setcc(Player& p, uint32_t eip) {
  const OperandRef op = DecodeModRM(p, 2, 0);
  WriteOperand(p, op, Condition(p, p.m.InstrBytes[1]) ? 1 : 0);
  return LeaveAt(p.m, eip + op.Length);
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
  const uint32_t next = LeaveAt(m, InstrDword(m, 1));
  m.SegRegs[CS] = static_cast<int32_t>(InstrWord(m, 5));
  return next;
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
uint32_t LoopCounted(Player& p, uint32_t eip) {
  Machine& m = p.m;
  const uint8_t opcode = m.InstrBytes[0];
  const uint32_t ecx = Reg32(m, ECX) - 1;
  SetReg32(m, ECX, ecx);
  const bool zf = m.EFLAGS & ZF;
  const bool holds = opcode == 0xE2 || (opcode == 0xE1 ? zf : !zf);
  if (ecx != 0 && holds) return LeaveAt(m, eip + 1 + InstrSignedByte(m, 1));
  return LeaveAt(m, eip + 1);
}

uint32_t Jecxz(Player& p, uint32_t eip) {
  Machine& m = p.m;
  if (m.Regs[ECX] == 0) return LeaveAt(m, eip + 1 + InstrSignedByte(m, 1));
  return LeaveAt(m, eip + 1);
}

// CALL ptr16:32 transfers nothing and pushes nothing: the dispatcher gets the selector,
// whatever its value, and execution goes on after the call. With the "API" toggle on,
// every such call is logged and pauses the machine after it.
uint32_t CallFarGate(Player& p, uint32_t eip) {
  Machine& m = p.m;
  LeaveAt(m, eip + 6);
  if (p.con.Check1[TApi]) {
    LogWithRegisters(p, "APICALL : " + HexBytes(m.InstrBytes.data(), 7) + " OpCode");
    p.con.Set(TEmu, false);
  }
  SystemCall(p, static_cast<int32_t>(InstrWord(m, 5)));
  m.LoopAttention = true;  // the call may have started a wait
  return m.EIP;  // the services may have moved it (the end of a signal handler)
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

uint32_t JmpFarRm(Player& p, uint32_t eip) {
  UnsupportedWithBox(p, "5", "JMP FAR through memory");
  return eip;
}

}  // namespace zavik
