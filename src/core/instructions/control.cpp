// Control transfer: conditional and unconditional jumps, calls and returns, the counted
// loops, SETcc, and the far calls through which a guest reaches the system services.
// Relative targets count from EIP after the whole instruction, with 32-bit wrap; the
// operand-size prefix is not examined. None changes EFLAGS (apart from a system call).
#include <array>
#include <utility>

#include "core/hex.h"
#include "core/instructions/condition_rules.h"
#include "core/instructions/instructions.h"
#include "core/unsupported.h"

namespace zavik {

namespace {

using condition_rules::ConditionHolds;

// The same for a condition known only at run time (SETcc), by the low four bits of the
// opcode.
template <size_t... C>
constexpr std::array<bool (*)(Cpu&), sizeof...(C)> ConditionForms(std::index_sequence<C...>) {
  return {&ConditionHolds<static_cast<int>(C)>...};
}
constexpr auto ConditionTable = ConditionForms(std::make_index_sequence<16>{});

bool Condition(Cpu& m, uint8_t opcode) { return ConditionTable[opcode & 0xF](m); }

// Selectors 0xC4-0xC7 of a far call name the system-call gate.
bool IsGateSelector(uint32_t selector) { return selector >= 0xC4 && selector <= 0xC7; }

}  // namespace

// A branch, not a selection: the host predicts it and fetches on, where a computed
// target would make the next fetch wait for the flags.
template <int C>
uint32_t JccShort(Cpu& m, uint32_t eip) {
  if (ConditionHolds<C>(m)) return LeaveAt(m, eip + 1 + InstrSignedByte(m, 1));
  return LeaveAt(m, eip + 1);
}

template <int C>
uint32_t JccNear(Cpu& m, uint32_t eip) {
  if (ConditionHolds<C>(m)) return LeaveAt(m, eip + 4 + InstrDword(m, 2));
  return LeaveAt(m, eip + 4);
}

ZAVIK_CONDITIONS(JccShort)
ZAVIK_CONDITIONS(JccNear)

// The byte is always written: 1 when the condition holds, else 0. The reg field is not
// examined.
uint32_t Setcc(Cpu& m, uint32_t eip) {
  const OperandRef op = DecodeModRM(m, 2, 0);
  WriteOperand(m, op, Condition(m, m.InstrBytes[1]) ? 1 : 0);
  return LeaveAt(m, eip + op.Length);
}

// EB FE jumps to its own first byte: the tick ends after it, and the loop does not count
// it, so a guest idling in such a loop costs one instruction per tick.
uint32_t JmpShort(Cpu& m, uint32_t eip) {
  if (m.InstrBytes[1] == 0xFE) m.EndTickAfterInstruction = m.LoopAttention = true;
  return LeaveAt(m, eip + 1 + InstrSignedByte(m, 1));
}

uint32_t JmpNear(Cpu& m, uint32_t eip) {
  return LeaveAt(m, eip + 4 + InstrDword(m, 1));
}

// CS only takes the selector value: fetching ignores CS.
uint32_t JmpFar(Cpu& m, uint32_t /*eip*/) {
  const uint32_t next = LeaveAt(m, InstrDword(m, 1));
  m.SegRegs[CS] = static_cast<int32_t>(InstrWord(m, 5));
  return next;
}

// The return address is pushed with EIP already past the call, as a fault entry of the
// push shows it.
uint32_t CallNear(Cpu& m, uint32_t eip) {
  const uint32_t after = LeaveAt(m, eip + 4);
  GuestPush32(m, after);
  return LeaveAt(m, after + InstrDword(m, 1));
}

uint32_t Ret(Cpu& m, uint32_t /*eip*/) { return LeaveAt(m, GuestPop32(m)); }

// ECX counts down as a 32-bit counter; the jump needs ECX != 0 and, for LOOPE and
// LOOPNE, ZF set or clear.
uint32_t LoopCounted(Cpu& m, uint32_t eip) {
  const uint8_t opcode = m.InstrBytes[0];
  const uint32_t ecx = Reg32(m, ECX) - 1;
  SetReg32(m, ECX, ecx);
  const bool zf = m.EFLAGS & ZF;
  const bool holds = opcode == 0xE2 || (opcode == 0xE1 ? zf : !zf);
  if (ecx != 0 && holds) return LeaveAt(m, eip + 1 + InstrSignedByte(m, 1));
  return LeaveAt(m, eip + 1);
}

uint32_t Jecxz(Cpu& m, uint32_t eip) {
  if (m.Regs[ECX] == 0) return LeaveAt(m, eip + 1 + InstrSignedByte(m, 1));
  return LeaveAt(m, eip + 1);
}

// CALL ptr16:32 transfers nothing and pushes nothing: the dispatcher gets the selector,
// whatever its value, and execution goes on after the call. With the "API" toggle on,
// every such call is logged and pauses the machine after it.
uint32_t CallFarGate(Cpu& m, uint32_t eip) {
  LeaveAt(m, eip + 6);
  if (m.run.gateStops) {
    m.Trace("APICALL : " + HexBytes(m.InstrBytes.data(), 7) + " OpCode");
    m.RequestStop(StopCause::GateToggle);
  }
  m.bus->GateCall(m, static_cast<int32_t>(InstrWord(m, 5)));
  m.LoopAttention = true;  // the call may have started a wait
  return m.EIP;  // the services may have moved it (the end of a signal handler)
}

void CallRm(Cpu& m, uint32_t target) {
  GuestPush32(m, m.EIP);
  m.EIP = target;
}

// CALL m16:32: the selector doubleword at Ea + 4 chooses between the system-call gate
// (0xC4-0xC7), unsupported selectors (the rest of 16..0x1FF) and a far call that pushes
// CS and the return offset. The memory operand is not written.
void CallFarRm(Cpu& m, const OperandRef& op) {
  if (op.IsRegister) Unsupported(m, "CALL FAR with a register operand");
  const int32_t selector = OperandSelector(m, op);
  const uint32_t offset = GuestReadDword(m, selector, static_cast<int32_t>(op.Ea));
  const uint32_t target = GuestReadDword(m, selector, static_cast<int32_t>(op.Ea + 4));
  if (target >= 16 && target <= 0x1FF) {
    if (!IsGateSelector(target)) Unsupported(m, "CALL FAR to selector " + Hex(target, 4));
    m.bus->GateCall(m, static_cast<int32_t>(target));
    m.LoopAttention = true;
    return;
  }
  GuestPush32(m, static_cast<uint32_t>(m.SegRegs[CS]));
  GuestPush32(m, m.EIP);
  m.EIP = offset;
  m.SegRegs[CS] = static_cast<int32_t>(target);
}

uint32_t JmpFarRm(Cpu& m, uint32_t eip) {
  UnsupportedWithBox(m, "5", "JMP FAR through memory");
  return eip;
}

}  // namespace zavik
