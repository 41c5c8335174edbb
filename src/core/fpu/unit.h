// The x87 unit's rules over its state: the register stack (push, pop, empty and full
// registers), the exception flags against the masks, and the pointers of the last
// instruction. The instructions (escapes.cpp) are written in these terms; the values they
// compute come from the kernel (kernel.h).
#pragma once

#include <cstdint>
#include <string>

#include "core/cpu.h"
#include "core/fpu/kernel.h"

namespace zavik::fpu {

inline FpuState& State(Cpu& m) { return m.Fpu; }
inline Env EnvOf(const FpuState& s) { return {s.control, s.status}; }

// The names of the exception flags in `flags`: "invalid operation, zero divide".
std::string ExceptionNames(uint16_t flags);

// A waiting instruction (every one but the FN control forms) first looks for an unmasked
// exception still pending from an earlier one: then it reports it, does not run, and the
// run stops with EIP at the instruction. True when blocked.
inline bool Blocked(Cpu& m);
// The part of Blocked where an exception is pending.
bool ReportPending(Cpu& m);
// EIP back at the running instruction (its first prefix byte).
void LeaveAtInstruction(Cpu& m);

// Takes the status bits an operation produced: the exception flags join the sticky ones,
// the condition codes replace those that `conditions` names. An unmasked exception sets ES
// and B, is reported with the instruction's address and stops the run. Returns true when
// the operation must not store its result (an unmasked invalid operation, denormal or
// zero divide: the operands stay as they were).
inline bool Signal(Cpu& m, uint16_t flags, uint16_t conditions = ConditionBits);
// The part of Signal after an unmasked exception (ES, B, the report).
bool SignalUnmasked(Cpu& m, uint16_t flags, uint16_t unmasked);

// The stack fault of reading an empty register (IE and SF, C1 clear) or of pushing onto a
// full stack (C1 set). Returns true when the exception is masked and the instruction goes
// on with the indefinite.
bool StackUnderflow(Cpu& m);
bool StackOverflow(Cpu& m);

// Writes ST(i) (and its tag), pushes, pops.
// The value is copied field by field: a result the kernel has just stored with FSTPT (ten
// bytes, as two stores) is read back by loads of the same shape, which take it straight
// from the stores, and FLDT of the register later reads it the same way.
inline void SetSt(FpuState& s, int i, const Float80& v) {
  const int r = s.Physical(i);
  s.regs[r].mantissa = v.mantissa;
  s.regs[r].signExp = v.signExp;
  s.SetTag(r, TagFor(s.regs[r]));
}
inline void Push(FpuState& s, const Float80& v) {
  s.SetTop(s.Top() - 1);
  SetSt(s, 0, v);
}
inline void Pop(FpuState& s) {
  s.SetTag(s.Physical(0), TagEmpty);
  s.SetTop(s.Top() + 1);
}

// Pushes v after the overflow check: a full stack (ST(7) not empty) pushes the
// indefinite when masked and nothing otherwise.
inline void PushChecked(Cpu& m, const Float80& v) {
  FpuState& s = State(m);
  if (!s.Empty(7)) [[unlikely]] {
    if (StackOverflow(m)) Push(s, Indefinite);
    return;
  }
  Push(s, v);
}

// Records the instruction for FSTENV and FSAVE: its address, the low eleven bits of its
// opcode, and its memory operand (none for a register form).
inline void NoteInstruction(Cpu& m) {
  FpuState& s = State(m);
  s.instructionOffset = InstructionAddress(m);
  s.instructionSelector = static_cast<uint16_t>(m.SegRegs[CS]);
  s.opcode = static_cast<uint16_t>(((m.InstrBytes[0] & 7) << 8) | m.InstrBytes[1]);
}
inline void NoteOperand(Cpu& m, int32_t selector, uint32_t offset) {
  FpuState& s = State(m);
  s.operandOffset = offset;
  s.operandSelector = static_cast<uint16_t>(selector);
}

// Sets C1 alone (the stack instructions clear it, FXAM gives the sign).
inline void SetC1(FpuState& s, bool on) { s.status = static_cast<uint16_t>(on ? s.status | C1 : s.status & ~C1); }

inline bool Signal(Cpu& m, uint16_t flags, uint16_t conditions) {
  FpuState& s = State(m);
  s.status = static_cast<uint16_t>((s.status & ~conditions) | (flags & conditions) | (flags & (ExceptionBits | SF)));
  const auto unmasked = static_cast<uint16_t>(flags & ExceptionBits & ~s.control);
  if (!unmasked) [[likely]] return false;
  return SignalUnmasked(m, flags, unmasked);
}

inline bool Blocked(Cpu& m) {
  if (!(State(m).status & ES)) [[likely]] return false;
  return ReportPending(m);
}

// ES and B follow the flags that are set and not masked (after FLDCW, FLDENV, FRSTOR).
void Resummarize(FpuState& s);

}  // namespace zavik::fpu
