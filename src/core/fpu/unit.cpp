/*
 * Raises and reports x87 exceptions that the control word leaves unmasked. SignalUnmasked sets ES
 * in the status word, and a later Blocked sees that bit and calls ReportPending. Resummarize
 * recomputes ES without reporting anything itself.
 */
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
  // Each mask bit sits at its flag's position, so ~control keeps the unmasked flags.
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

bool ReportPending(Cpu& m) {
  const FpuState& s = State(m);
  // Unmasked drops SF, so it is added back for ExceptionNames.
  Report(m, static_cast<uint16_t>(Unmasked(s, s.status) | (s.status & SF)));
  LeaveAtInstruction(m);
  return true;
}

void LeaveAtInstruction(Cpu& m) { m.EIP = InstructionAddress(m); }

bool SignalUnmasked(Cpu& m, uint16_t flags, uint16_t unmasked) {
  State(m).status |= ES | Busy;
  Report(m, static_cast<uint16_t>(unmasked | (flags & SF)));
  return (unmasked & AbortingFlags) != 0;
}

// Naming C1 as a condition without raising it makes Signal clear it.
bool StackUnderflow(Cpu& m) { return !Signal(m, IE | SF, C1); }

bool StackOverflow(Cpu& m) { return !Signal(m, IE | SF | C1, C1); }

void Resummarize(FpuState& s) {
  // Flags are sticky: if ZE is already set, clearing its mask turns ES on here.
  if (Unmasked(s, s.status)) {
    s.status |= ES | Busy;
  } else {
    s.status &= static_cast<uint16_t>(~(ES | Busy));
  }
}

}  // namespace zavik::fpu
