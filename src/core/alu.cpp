/*
 * Carries out guest MUL and DIV on EAX and EDX. AluMul gathers its flags in a local and stores
 * them once; AluDiv makes every fault check before its first register write, so a fault leaves the
 * operands intact.
 */
#include "core/alu.h"

namespace zavik {

namespace {

void DivideByZero(Cpu& m) {
  m.Trace("DIV Error: Opration is 0.", false);
  m.RequestStop(StopCause::Fault);
}

}  // namespace

void DivideOverflow(Cpu& m) {
  m.Trace("DIV Error: Opration Overflow", false);
  m.RequestStop(StopCause::Fault);
}

void AluMul(Cpu& m, uint32_t multiplier, int wide) {
  uint32_t f = m.EFLAGS & ~(CF | ZF | SF | OF);
  if (wide == 0) {
    const uint32_t product = (Reg32(m, EAX) & 0xFF) * (multiplier & 0xFF);
    // The product is at most 0xFF * 0xFF = 0xFE01, so the OR cannot reach the kept upper half of
    // EAX.
    SetReg32(m, EAX, (Reg32(m, EAX) & 0xFFFF0000u) | product);
    if (product & 0xFF00) f |= CF | OF;
    if (product == 0) f |= ZF;
  } else {
    const uint64_t product = static_cast<uint64_t>(Reg32(m, EAX)) * multiplier;
    const auto high = static_cast<uint32_t>(product >> 32);
    SetReg32(m, EDX, high);
    SetReg32(m, EAX, static_cast<uint32_t>(product));
    if (high != 0) f |= CF | OF;
    if (product == 0) f |= ZF;
  }
  m.EFLAGS = f;
}

void AluDiv(Cpu& m, uint32_t divisor, int wide) {
  if (wide == 0) {
    const uint32_t d = divisor & 0xFF;
    if (d == 0) return DivideByZero(m);
    const uint32_t ax = Reg32(m, EAX) & 0xFFFF;
    const uint32_t q = ax / d;
    // AX = 0x0200 divided by 2 gives 0x100, which AL cannot hold.
    if (q > 0xFF) return DivideOverflow(m);
    // AX = 0x0107 divided by 0x10 stores remainder 7 and quotient 0x10, so AX becomes 0x0710.
    SetReg32(m, EAX, (Reg32(m, EAX) & 0xFFFF0000u) | ((ax % d) << 8) | q);
    return;
  }
  if (divisor == 0) return DivideByZero(m);
  const uint64_t dividend = (static_cast<uint64_t>(Reg32(m, EDX)) << 32) | Reg32(m, EAX);
  const uint64_t q = dividend / divisor;
  if (q > 0xFFFFFFFFu) return DivideOverflow(m);
  SetReg32(m, EAX, static_cast<uint32_t>(q));
  SetReg32(m, EDX, static_cast<uint32_t>(dividend % divisor));
}

}  // namespace zavik
