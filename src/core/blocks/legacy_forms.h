// The decoded forms of the hot instructions under the legacy rules. Each is compiled for
// its operation, width and address recipe and does exactly what the legacy handler's fast
// path does (core/instructions/), with the legacy flag rules' own functions (core/alu.h,
// arithmetic_rules.h, condition_rules.h): the flags are written eagerly, as the handler
// writes them. Whatever the handler's fast path leaves to its general path goes to
// RunGeneral before the form has changed anything: a memory access outside the data's
// read or write window, through a selector that does not reach the data (a read through
// selectors 0-7 reads the code), a stack access the same way. None of them is chosen with
// a prefix active, so widths are 8 or 32 bits and segments the default ones; SBB, SUB
// and CMP, which log under the comparison trace, are decoded so only while it is off.
#pragma once

#include "core/access.h"
#include "core/alu.h"
#include "core/blocks/general.h"
#include "core/blocks/places.h"
#include "core/instructions/arithmetic_rules.h"
#include "core/instructions/condition_rules.h"
#include "core/instructions/shift_rules.h"
#include "core/operand.h"

namespace zavik::blocks_legacy {

using blocks::Ea;
using blocks::PopPlaceAt;
using blocks::PushAt;
using blocks::ReadPlace;
using blocks::WritePlace;

// The same for the handlers that read through ReadRm and write through WriteRm (INC, DEC,
// NOT, NEG of r/m): the bytes must lie in both windows for both accesses to be direct.
template <int W, EaKind K>
ZAVIK_HOT uint8_t* ReadWritePlace(Cpu& m, const DecodedOp& op) {
  if constexpr (K == EaKind::Register) {
    return RegisterBytes<W>(m, op.rm);
  } else {
    const uint32_t ea = Ea<K>(m, op);
    const auto at = static_cast<int32_t>(ea);
    if (WritableSelector(m.SegRegs[op.seg]) && m.DataMemory.DirectWritable(at, W) &&
        m.DataMemory.DirectReadable(at, W)) [[likely]]
      return BytesAt(m.DataMemory, ea);
    return nullptr;
  }
}

// The size code of the subtractions: 0 for bytes, else the 32-bit rules.
template <int W>
inline constexpr int SizeCode = W == ByteWidth ? 0 : 1;

// 0x88/0x89: r/m <- reg.
template <int W, EaKind K>
uint32_t MovStore(Cpu& m, const DecodedOp& op) {
  uint8_t* at = WritePlace<W, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  Store<W>(at, Load<W>(RegisterBytes<W>(m, op.reg)));
  return Continue(m, op);
}

// 0x8A/0x8B: reg <- r/m.
template <int W, EaKind K>
uint32_t MovLoad(Cpu& m, const DecodedOp& op) {
  const uint8_t* at = ReadPlace<W, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  Store<W>(RegisterBytes<W>(m, op.reg), Load<W>(at));
  return Continue(m, op);
}

// 0x00-0x39 with bit 1 clear: r/m <- r/m op reg; CMP only reads r/m.
template <int Op, int W, EaKind K>
uint32_t AluToRm(Cpu& m, const DecodedOp& op) {
  if constexpr (Op == 7) {
    const uint8_t* at = ReadPlace<W, K>(m, op);
    if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
    arithmetic_rules::Apply<Op, false>(m, Load<W>(at), Load<W>(RegisterBytes<W>(m, op.reg)), SizeCode<W>);
  } else {
    uint8_t* at = WritePlace<W, K>(m, op);
    if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
    const uint32_t d = Load<W>(at);
    Store<W>(at, arithmetic_rules::Apply<Op, false>(m, d, Load<W>(RegisterBytes<W>(m, op.reg)), SizeCode<W>));
  }
  return Continue(m, op);
}

// 0x02-0x3B with bit 1 set: reg <- reg op r/m (CMP stores the register unchanged).
template <int Op, int W, EaKind K>
uint32_t AluToReg(Cpu& m, const DecodedOp& op) {
  const uint8_t* at = ReadPlace<W, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  uint8_t* reg = RegisterBytes<W>(m, op.reg);
  const uint32_t s = Load<W>(at);
  Store<W>(reg, arithmetic_rules::Apply<Op, false>(m, Load<W>(reg), s, SizeCode<W>));
  return Continue(m, op);
}

// 0x80/0x81/0x83 (imm: the byte sign-extended, also for 0x80, or the doubleword) and the
// accumulator forms (imm: the byte zero-extended, or the doubleword): r/m <- r/m op imm.
// `SizeCode` is that of the opcode's width bit.
template <int Op, int W, EaKind K>
uint32_t AluImm(Cpu& m, const DecodedOp& op) {
  if constexpr (Op == 7) {
    const uint8_t* at = ReadPlace<W, K>(m, op);
    if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
    arithmetic_rules::Apply<Op, false>(m, Load<W>(at), op.imm, SizeCode<W>);
  } else {
    uint8_t* at = WritePlace<W, K>(m, op);
    if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
    Store<W>(at, arithmetic_rules::Apply<Op, false>(m, Load<W>(at), op.imm, SizeCode<W>));
  }
  return Continue(m, op);
}

// 0x84/0x85: the flags of r/m AND reg.
template <int W, EaKind K>
uint32_t TestReg(Cpu& m, const DecodedOp& op) {
  const uint8_t* at = ReadPlace<W, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  LogicFlags(m, Load<W>(at) & Load<W>(RegisterBytes<W>(m, op.reg)));
  return Continue(m, op);
}

// 0xA8/0xA9 and 0xF6/0xF7 /0 and /1: the flags of r/m AND imm.
template <int W, EaKind K>
uint32_t TestImm(Cpu& m, const DecodedOp& op) {
  const uint8_t* at = ReadPlace<W, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  LogicFlags(m, Load<W>(at) & op.imm);
  return Continue(m, op);
}

// 0x40-0x47: INC of a doubleword register, the flags of AluAdd (v, 1) with CF kept.
inline uint32_t IncReg(Cpu& m, const DecodedOp& op) {
  const FlagResult sum = AddFlags(Reg32(m, op.rm), 1);
  m.EFLAGS = (m.EFLAGS & ~(SixFlags & ~CF)) | (sum.flags & ~CF);
  SetReg32(m, op.rm, sum.value);
  return Continue(m, op);
}

// 0x48-0x4F: DEC of a doubleword register (AluDec).
inline uint32_t DecReg(Cpu& m, const DecodedOp& op) {
  SetReg32(m, op.rm, AluDec(m, Reg32(m, op.rm), 1));
  return Continue(m, op);
}

// 0xFE/0xFF /0: INC of r/m, the flags of the 32-bit AluAdd with CF kept, the result cut
// to the width.
template <int W, EaKind K>
uint32_t IncRm(Cpu& m, const DecodedOp& op) {
  uint8_t* at = ReadWritePlace<W, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  const uint32_t carry = m.EFLAGS & CF;
  uint32_t r = Load<W>(at);
  AluAdd(m, r, 1);
  m.EFLAGS = (m.EFLAGS & ~CF) | carry;
  Store<W>(at, r);
  return Continue(m, op);
}

// 0xFE/0xFF /1: DEC of r/m (AluDec at the width).
template <int W, EaKind K>
uint32_t DecRm(Cpu& m, const DecodedOp& op) {
  uint8_t* at = ReadWritePlace<W, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  Store<W>(at, AluDec(m, Load<W>(at), W == ByteWidth ? 0 : 1));
  return Continue(m, op);
}

// 0xF6/0xF7 /2 and /3: NOT and NEG of r/m; no flag changes.
template <bool Negate, int W, EaKind K>
uint32_t NotNeg(Cpu& m, const DecodedOp& op) {
  uint8_t* at = ReadWritePlace<W, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  const uint32_t d = Load<W>(at);
  Store<W>(at, Negate ? 0 - d : ~d);
  return Continue(m, op);
}

// 0xF6/0xF7 /4: MUL of the accumulator by r/m (AluMul).
template <int W, EaKind K>
uint32_t Mul(Cpu& m, const DecodedOp& op) {
  const uint8_t* at = ReadPlace<W, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  AluMul(m, Load<W>(at), W == ByteWidth ? 0 : 1);
  return Continue(m, op);
}

// 0xF6/0xF7 /6: DIV of AX or EDX:EAX by r/m (AluDiv). A zero divisor, or a quotient that
// does not fit (the upper half not below the divisor), takes the handler, which reports it.
template <int W, EaKind K>
uint32_t Div(Cpu& m, const DecodedOp& op) {
  const uint8_t* at = ReadPlace<W, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  const uint32_t divisor = Load<W>(at);
  const uint32_t upper = W == ByteWidth ? (Reg32(m, EAX) >> 8) & 0xFF : Reg32(m, EDX);
  if (upper >= divisor) [[unlikely]] return RunGeneral(m, op);
  AluDiv(m, divisor, W == ByteWidth ? 0 : 1);
  return Continue(m, op);
}

// The host bytes of a doubleword push, with ESP not yet moved, or nullptr (GuestPush32's
// direct case).
ZAVIK_HOT uint8_t* PushPlace(Cpu& m) {
  const uint32_t esp = Reg32(m, ESP) - 4;
  if (WritableSelector(m.SegRegs[SS]) && m.DataMemory.DirectWritable(static_cast<int32_t>(esp), 4)) [[likely]]
    return BytesAt(m.DataMemory, esp);
  return nullptr;
}

// 0x50-0x57: PUSH ESP stores the ESP of before the push.
inline uint32_t PushReg(Cpu& m, const DecodedOp& op) {
  uint8_t* at = PushPlace(m);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  PushAt(m, at, Reg32(m, op.rm));
  return Continue(m, op);
}

// 0x68/0x6A (imm: the doubleword, or the byte sign-extended).
inline uint32_t PushImm(Cpu& m, const DecodedOp& op) {
  uint8_t* at = PushPlace(m);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  PushAt(m, at, op.imm);
  return Continue(m, op);
}

// 0x58-0x5F: POP ESP leaves ESP equal to the value read.
inline uint32_t PopReg(Cpu& m, const DecodedOp& op) {
  const uint32_t esp = Reg32(m, ESP);
  const uint8_t* at = PopPlaceAt(m, esp);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  const uint32_t v = Load<DwordWidth>(at);
  SetReg32(m, ESP, esp + 4);
  SetReg32(m, op.rm, v);
  return Continue(m, op);
}

// 0xC9: ESP <- EBP, then EBP is popped.
inline uint32_t Leave(Cpu& m, const DecodedOp& op) {
  const uint32_t frame = Reg32(m, EBP);
  const uint8_t* at = PopPlaceAt(m, frame);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  SetReg32(m, ESP, frame + 4);
  SetReg32(m, EBP, Load<DwordWidth>(at));
  return Continue(m, op);
}

// 0x8D with a memory operand: the offset, whatever the segment.
template <EaKind K>
uint32_t LoadAddress(Cpu& m, const DecodedOp& op) {
  SetReg32(m, op.reg, Ea<K>(m, op));
  return Continue(m, op);
}

// 0xB0-0xBF and 0xC6/0xC7 (whatever the reg field): r/m <- imm.
template <int W, EaKind K>
uint32_t MovImm(Cpu& m, const DecodedOp& op) {
  uint8_t* at = WritePlace<W, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  Store<W>(at, op.imm);
  return Continue(m, op);
}

// 0x0F 0xB6/0xBE (W: a byte) and 0xB7/0xBF (W: the doubleword read, bits 0-15 kept),
// zero- or sign-extended into a doubleword register.
template <int W, bool Signed, EaKind K>
uint32_t MovExtend(Cpu& m, const DecodedOp& op) {
  const uint8_t* at = ReadPlace<W, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  uint32_t v = Load<W>(at);
  if constexpr (W == DwordWidth) {
    v = Signed ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v))) : v & 0xFFFF;
  } else if constexpr (Signed) {
    v = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v)));
  }
  SetReg32(m, op.reg, v);
  return Continue(m, op);
}

// Jcc short and near but the parity conditions: imm is the target.
template <int C>
uint32_t Jcc(Cpu& m, const DecodedOp& op) {
  static_assert(C >> 1 != 5, "the parity conditions keep their general form");
  return condition_rules::ConditionHolds<C>(m) ? op.imm : FallThrough(op);
}

// 0x0F 0x90-0x9F but the parity conditions: SETcc of r/m8, 1 or 0.
template <int C, EaKind K>
uint32_t SetOn(Cpu& m, const DecodedOp& op) {
  static_assert(C >> 1 != 5, "the parity conditions keep their general form");
  uint8_t* at = WritePlace<ByteWidth, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  *at = condition_rules::ConditionHolds<C>(m) ? 1 : 0;
  return Continue(m, op);
}

// 0xE0-0xE2: ECX counts down as a 32-bit counter; the jump needs ECX != 0 and, for LOOPE
// (0xE1) and LOOPNE (0xE0), ZF set or clear. imm: the target.
template <int Opcode>
uint32_t Loop(Cpu& m, const DecodedOp& op) {
  const uint32_t ecx = Reg32(m, ECX) - 1;
  SetReg32(m, ECX, ecx);
  const bool zf = m.EFLAGS & ZF;
  const bool holds = Opcode == 0xE2 || (Opcode == 0xE1 ? zf : !zf);
  return ecx != 0 && holds ? op.imm : FallThrough(op);
}

// 0xE3.
inline uint32_t Jecxz(Cpu& m, const DecodedOp& op) { return Reg32(m, ECX) == 0 ? op.imm : FallThrough(op); }

// 0xEB (but a jump to itself) and 0xE9.
inline uint32_t Jmp(Cpu& /*m*/, const DecodedOp& op) { return op.imm; }

// 0xE8: the address after the call is pushed.
inline uint32_t Call(Cpu& m, const DecodedOp& op) {
  uint8_t* at = PushPlace(m);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  PushAt(m, at, FallThrough(op));
  return op.imm;
}

// 0xC3.
inline uint32_t Ret(Cpu& m, const DecodedOp& op) {
  const uint32_t esp = Reg32(m, ESP);
  const uint8_t* at = PopPlaceAt(m, esp);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  SetReg32(m, ESP, esp + 4);
  return Load<DwordWidth>(at);
}

// 0xF8-0xFD: CLC, STC, CLI, STI, CLD, STD.
template <uint32_t Flag, bool Set>
uint32_t FlagOp(Cpu& m, const DecodedOp& op) {
  if constexpr (Set) {
    m.EFLAGS |= Flag;
  } else {
    m.EFLAGS &= ~Flag;
  }
  return Continue(m, op);
}

// 0x98: CWDE.
inline uint32_t Cwde(Cpu& m, const DecodedOp& op) {
  SetReg32(m, EAX, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(Reg32(m, EAX) & 0xFFFF))));
  return Continue(m, op);
}

// 0x99: CDQ.
inline uint32_t Cdq(Cpu& m, const DecodedOp& op) {
  SetReg32(m, EDX, m.Regs[EAX] < 0 ? 0xFFFFFFFFu : 0);
  return Continue(m, op);
}

// 0x69/0x6B (imm: the doubleword, or the byte sign-extended): reg <- r/m * imm, the low
// 32 bits; CF and OF cleared.
template <EaKind K>
uint32_t ImulImm(Cpu& m, const DecodedOp& op) {
  const uint8_t* at = ReadPlace<DwordWidth, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  SetReg32(m, op.reg, Load<DwordWidth>(at) * op.imm);
  m.EFLAGS &= ~(CF | OF);
  return Continue(m, op);
}

// 0x0F 0xAF: reg <- reg * r/m, the low 32 bits; no flag changes.
template <EaKind K>
uint32_t ImulReg(Cpu& m, const DecodedOp& op) {
  const uint8_t* at = ReadPlace<DwordWidth, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  SetReg32(m, op.reg, Reg32(m, op.reg) * Load<DwordWidth>(at));
  return Continue(m, op);
}

// 0xA0-0xA3: the accumulator and the memory at the offset `disp`, through DS.
template <int W, bool ToMemory>
uint32_t MovOffset(Cpu& m, const DecodedOp& op) {
  if constexpr (ToMemory) {
    uint8_t* at = WritePlace<W, EaKind::Offset>(m, op);
    if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
    Store<W>(at, Reg32(m, EAX));
  } else {
    const uint8_t* at = ReadPlace<W, EaKind::Offset>(m, op);
    if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
    Store<W>(RegisterBytes<W>(m, EAX), Load<W>(at));
  }
  return Continue(m, op);
}

// Moves index register r by one element of W bytes, downwards when DF is set.
template <int W>
ZAVIK_HOT void StepIndex(Cpu& m, int r) {
  const uint32_t delta = (m.EFLAGS & DF) ? 0u - static_cast<uint32_t>(W) : static_cast<uint32_t>(W);
  SetReg32(m, r, Reg32(m, r) + delta);
}

// The host bytes of a W-byte store at ES:EDI, or nullptr.
template <int W>
ZAVIK_HOT uint8_t* StringDestination(Cpu& m) {
  const uint32_t edi = Reg32(m, EDI);
  if (WritableSelector(m.SegRegs[ES]) && m.DataMemory.DirectWritable(static_cast<int32_t>(edi), W)) [[likely]]
    return BytesAt(m.DataMemory, edi);
  return nullptr;
}

// The host bytes of a W-byte load at DS:ESI, or nullptr.
template <int W>
ZAVIK_HOT const uint8_t* StringSource(Cpu& m) {
  const uint32_t esi = Reg32(m, ESI);
  if (m.SegRegs[DS] > 7 && m.DataMemory.DirectReadable(static_cast<int32_t>(esi), W)) [[likely]]
    return BytesAt(m.DataMemory, esi);
  return nullptr;
}

// 0xAA/0xAB with no repeat prefix: ES:[EDI] <- the accumulator.
template <int W>
uint32_t Stos(Cpu& m, const DecodedOp& op) {
  uint8_t* at = StringDestination<W>(m);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  Store<W>(at, Reg32(m, EAX));
  StepIndex<W>(m, EDI);
  return Continue(m, op);
}

// 0xAC/0xAD with no repeat prefix: the accumulator <- DS:[ESI].
template <int W>
uint32_t Lods(Cpu& m, const DecodedOp& op) {
  const uint8_t* at = StringSource<W>(m);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  Store<W>(RegisterBytes<W>(m, EAX), Load<W>(at));
  StepIndex<W>(m, ESI);
  return Continue(m, op);
}

// 0xA4/0xA5 with no repeat prefix: ES:[EDI] <- DS:[ESI].
template <int W>
uint32_t Movs(Cpu& m, const DecodedOp& op) {
  const uint8_t* from = StringSource<W>(m);
  uint8_t* to = StringDestination<W>(m);
  if (from == nullptr || to == nullptr) [[unlikely]] return RunGeneral(m, op);
  Store<W>(to, Load<W>(from));
  StepIndex<W>(m, ESI);
  StepIndex<W>(m, EDI);
  return Continue(m, op);
}

// 0xC0/0xC1 (imm: the count), 0xD0/0xD1 (imm: 1), 0xD2/0xD3 (ByCl: by CL): SHL (Op 4),
// SHR (5), SAR (7) and /6, which changes nothing. The operand must be writable whatever
// the count; a count of 0 touches neither the operand nor the flags.
template <int Op, int W, bool ByCl, EaKind K>
uint32_t ShiftRm(Cpu& m, const DecodedOp& op) {
  static_assert(Op >= 4, "the rotates keep their general form");
  uint8_t* at = WritePlace<W, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  const uint32_t count = (ByCl ? Reg32(m, ECX) : op.imm) & 0x1F;
  if (count == 0 || Op == 6) return Continue(m, op);
  const uint32_t d = Load<W>(at);
  if constexpr (Op == 4) {
    Store<W>(at, shift_rules::ShiftLeftBy(m, d, count, shift_rules::TopBit(W)));
  } else if constexpr (Op == 5) {
    Store<W>(at, shift_rules::ShiftRightBy(m, d, count));
  } else if constexpr (Op == 7) {
    Store<W>(at, shift_rules::ShiftArithmeticBy(m, d, count, shift_rules::TopBit(W)));
  }
  return Continue(m, op);
}

}  // namespace zavik::blocks_legacy
