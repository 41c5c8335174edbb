// Shifts and rotates: a shift by n is n one-bit steps on a 32-bit working value, each
// built on ShiftLeftOne or ShiftRightOne. A byte or word operand's working value is not
// cut back to its width between steps, so ZF, SF and OF describe the 32-bit working value,
// while the carry is taken at the operand width. SHL, SHR and SAR compute the n steps in
// one go; the rotates run them one by one.
#include "core/alu.h"
#include "core/instructions/instructions.h"
#include "core/instructions/shift_rules.h"

namespace zavik {

namespace {

using namespace shift_rules;

// One step of rotate `reg` (0 ROL, 1 ROR, 2 RCL, 3 RCR) on d, with mask the top bit of
// the operand width.
uint32_t RotateStep(Machine& m, int reg, uint32_t d, uint32_t mask) {
  const uint32_t top = (d & mask) ? 1 : 0;
  const uint32_t low = d & 1;
  const uint32_t carryBefore = m.EFLAGS & CF;
  uint32_t cy;
  switch (reg) {
    case 0: cy = top; d = ShiftLeftOne(m, d) | cy; break;
    case 1: cy = low; d = ShiftRightOne(m, d) | (cy ? mask : 0); break;
    case 2: cy = top; d = ShiftLeftOne(m, d) | carryBefore; break;
    default: cy = low; d = ShiftRightOne(m, d) | (carryBefore ? mask : 0); break;
  }
  m.EFLAGS = (m.EFLAGS & ~CF) | cy;
  return d;
}

// The count: an immediate byte (0xC0, 0xC1), 1 (0xD0, 0xD1) or CL (0xD2, 0xD3).
ZAVIK_HOT uint32_t ShiftCount(Machine& m, OperandRef& op) {
  const uint8_t opcode = m.InstrBytes[0];
  if (opcode <= 0xC1) return InstrByte(m, 1 + op.Length++);
  if (opcode <= 0xD1) return 1;
  return Reg32(m, ECX) & 0xFF;
}

// The rotates (and the 0xC0 group's /6): count single steps, out of line.
[[gnu::noinline]] uint32_t Rotate(Machine& m, int reg, uint32_t d, uint32_t count, uint32_t mask) {
  for (uint32_t i = 0; i < count; ++i) d = RotateStep(m, reg, d, mask);
  return d;
}

// The steps of operation `reg` by count (1..31) on d; the shifts are inlined into each
// handler.
ZAVIK_HOT uint32_t Shift(Machine& m, int reg, uint32_t d, uint32_t count, uint32_t mask) {
  switch (reg) {
    case 4: return ShiftLeftBy(m, d, count, mask);
    case 5: return ShiftRightBy(m, d, count);
    case 7: return ShiftArithmeticBy(m, d, count, mask);
    default: return Rotate(m, reg, d, count, mask);
  }
}

// Every operand, by the byte rules.
[[gnu::noinline]] uint32_t ShiftGroupGeneral(Cpu& m, uint32_t eip) {
  OperandRef op = DecodeModRM(m, 1, m.InstrBytes[0] & 1);
  const uint32_t old = ReadRm(m, op);
  const uint32_t count = ShiftCount(m, op) & 0x1F;
  const uint32_t next = LeaveAt(m, eip + op.Length);
  if (count == 0 || op.Reg == 6) return next;
  const uint32_t d = Shift(m, op.Reg, old, count, TopBit(op.Width));
  if (d != old) WriteRm(m, op, d);
  return next;
}

}  // namespace

// The opcode's bit 0 is the width: a byte for 0xC0, 0xD0, 0xD2; a doubleword for 0xC1,
// 0xD1, 0xD3 (a word under 0x66, which takes the general path, as do the rotates).
template <int Opcode, int A>
uint32_t ShiftGroup(Cpu& m, uint32_t eip) {
  constexpr int Wide = Opcode & 1;
  constexpr int W = Wide ? DwordWidth : ByteWidth;
  if (A == AnyForm && Wide && m.OpSizePrefix) return ShiftGroupGeneral(m, eip);
  uint32_t next = 0;
  const bool done = WithModRM<A>(m, 1, Wide, [&m, &next, eip](const OperandRef op) ZAVIK_HOT_LAMBDA {
    const int reg = op.Reg;
    if (reg < 4) return false;
    uint8_t* at = WritableRm<W>(m, op);
    if (!at) return false;
    uint32_t count;
    uint32_t size = op.Length;
    if constexpr (Opcode <= 0xC1) {
      count = InstrByte(m, 1 + size);
      size += 1;
    } else if constexpr (Opcode <= 0xD1) {
      count = 1;
    } else {
      count = Reg32(m, ECX);
    }
    count &= 0x1F;
    next = LeaveAt(m, eip + size);
    if (count == 0 || reg == 6) return true;
    // The operand is known to be writable, so an unchanged value may be stored.
    const uint32_t d = Load<W>(at);
    if (reg == 4) {
      Store<W>(at, ShiftLeftBy(m, d, count, TopBit(W)));
    } else if (reg == 5) {
      Store<W>(at, ShiftRightBy(m, d, count));
    } else {
      Store<W>(at, ShiftArithmeticBy(m, d, count, TopBit(W)));
    }
    return true;
  });
  return done ? next : ShiftGroupGeneral(m, eip);
}

ZAVIK_ADDRESS_FORMS(ShiftGroup, 0xC0)
ZAVIK_ADDRESS_FORMS(ShiftGroup, 0xC1)
ZAVIK_ADDRESS_FORMS(ShiftGroup, 0xD0)
ZAVIK_ADDRESS_FORMS(ShiftGroup, 0xD1)
ZAVIK_ADDRESS_FORMS(ShiftGroup, 0xD2)
ZAVIK_ADDRESS_FORMS(ShiftGroup, 0xD3)

}  // namespace zavik
