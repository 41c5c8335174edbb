#include "core/fpu/unit.h"

#include "core/hex.h"

namespace zavik::fpu {

namespace {

constexpr uint16_t AbortingFlags = IE | DE | ZE;

// Reports the unmasked exceptions in `unmasked` and stops the run after the instruction.
void Report(Cpu& m, uint16_t unmasked) {
  m.Trace("x87 exception at " + Hex(InstructionAddress(m), 8) + ": " + ExceptionNames(unmasked), false);
  m.RequestStop(StopCause::Fault);
}

uint16_t Unmasked(const FpuState& s, uint16_t flags) {
  return static_cast<uint16_t>(flags & ExceptionBits & ~s.control);
}

}  // namespace

std::string ExceptionNames(uint16_t flags) {
  static constexpr struct {
    uint16_t bit;
    const char* name;
  } Names[] = {{IE, "invalid operation"}, {DE, "denormal operand"}, {ZE, "zero divide"},
               {OE, "overflow"},          {UE, "underflow"},        {PE, "precision"}};
  std::string out;
  for (const auto& n : Names) {
    if (!(flags & n.bit)) continue;
    if (!out.empty()) out += ", ";
    out += n.name;
    if (n.bit == IE && (flags & SF)) out += " (stack fault)";
  }
  return out;
}

bool Blocked(Cpu& m) {
  const FpuState& s = State(m);
  if (!(s.status & ES)) [[likely]] return false;
  Report(m, static_cast<uint16_t>(Unmasked(s, s.status) | (s.status & SF)));
  LeaveAtInstruction(m);
  return true;
}

void LeaveAtInstruction(Cpu& m) { m.EIP = InstructionAddress(m); }

bool Signal(Cpu& m, uint16_t flags, uint16_t conditions) {
  FpuState& s = State(m);
  s.status = static_cast<uint16_t>((s.status & ~conditions) | (flags & conditions) | (flags & (ExceptionBits | SF)));
  const uint16_t unmasked = Unmasked(s, flags);
  if (!unmasked) [[likely]] return false;
  s.status |= ES | Busy;
  Report(m, static_cast<uint16_t>(unmasked | (flags & SF)));
  return (unmasked & AbortingFlags) != 0;
}

bool StackUnderflow(Cpu& m) { return !Signal(m, IE | SF, C1); }

bool StackOverflow(Cpu& m) { return !Signal(m, IE | SF | C1, C1); }

void SetSt(FpuState& s, int i, const Float80& v) {
  const int r = s.Physical(i);
  s.regs[r] = v;
  s.SetTag(r, TagFor(v));
}

void Push(FpuState& s, const Float80& v) {
  s.SetTop(s.Top() - 1);
  SetSt(s, 0, v);
}

void Pop(FpuState& s) {
  s.SetTag(s.Physical(0), TagEmpty);
  s.SetTop(s.Top() + 1);
}

void PushChecked(Cpu& m, const Float80& v) {
  FpuState& s = State(m);
  if (!s.Empty(7)) {
    if (StackOverflow(m)) Push(s, Indefinite);
    return;
  }
  Push(s, v);
}

void NoteInstruction(Cpu& m) {
  FpuState& s = State(m);
  s.instructionOffset = InstructionAddress(m);
  s.instructionSelector = static_cast<uint16_t>(m.SegRegs[CS]);
  s.opcode = static_cast<uint16_t>(((m.InstrBytes[0] & 7) << 8) | m.InstrBytes[1]);
}

void NoteOperand(Cpu& m, int32_t selector, uint32_t offset) {
  FpuState& s = State(m);
  s.operandOffset = offset;
  s.operandSelector = static_cast<uint16_t>(selector);
}

void Resummarize(FpuState& s) {
  if (Unmasked(s, s.status)) {
    s.status |= ES | Busy;
  } else {
    s.status &= static_cast<uint16_t>(~(ES | Busy));
  }
}

}  // namespace zavik::fpu
