// The decoded forms of the 80386 profile's hot instructions. Each is compiled for its
// operation, width and address recipe, computes exactly what the profile's handler does
// (core/instructions/i386/), and takes RunGeneral for everything but its fast path: an
// access outside the arrays or through another selector, a push below the stack's end.
// After folded prefixes (i386_prefixed_forms.h) the same forms serve at a word width and
// with an overriding segment in `seg`; their general handler then sets the prefixes first.
// SUB and CMP are decoded so only while the comparison trace is off.
#pragma once

#include "core/blocks/flags.h"
#include "core/blocks/general.h"
#include "core/blocks/places.h"
#include "core/instructions/i386/i386.h"
#include "core/instructions/i386/shift_rules.h"

namespace zavik::blocks386 {

using namespace i386;

using blocks::Ea;
using blocks::PopPlaceAt;
using blocks::PushAt;
using blocks::ReadPlace;
using blocks::WritePlace;

// The eight operations (ADD, OR, ADC, SBB, AND, SUB, XOR, CMP) without the comparison
// trace. All but ADC and SBB note their flags; those two read CF and write the flags.
template <int K, int W>
ZAVIK_HOT uint32_t Operate(Cpu& m, uint32_t d, uint32_t s) {
  if constexpr (K == 0) return NoteAdd<W>(m, d, s);
  if constexpr (K == 1) return NoteLogic<W>(m, d | s);
  if constexpr (K == 4) return NoteLogic<W>(m, d & s);
  if constexpr (K == 6) return NoteLogic<W>(m, d ^ s);
  if constexpr (K == 5 || K == 7) return NoteSub<W>(m, d, s);
  if constexpr (K == 2 || K == 3) {
    Materialize(m);
    return Alu<W>(m, K, d, s);
  }
}

// 0x88/0x89: r/m <- reg.
template <int W, EaKind K>
uint32_t MovStore(Cpu& m, const DecodedOp& op) {
  uint8_t* at = WritePlace<W, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  Store<W>(at, ReadRegister<W>(m, op.reg));
  return Continue(m, op);
}

// 0x8A/0x8B: reg <- r/m.
template <int W, EaKind K>
uint32_t MovLoad(Cpu& m, const DecodedOp& op) {
  const uint8_t* at = ReadPlace<W, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  WriteRegister<W>(m, op.reg, Load<W>(at));
  return Continue(m, op);
}

// How a flag-setting form ends: GoOn goes on to the next instruction; BranchOn<C> is the
// fused form of the instruction and the Jcc on condition C after it, the block's last
// instruction (core/blocks/i386_fused.cpp): it tests C on the operands of operation Op
// (TEST as 4, AND) and returns the Jcc's target or the address after it.
struct GoOn {
  template <int Op, int W>
  ZAVIK_HOT static uint32_t After(Cpu& m, const DecodedOp& op, uint32_t /*d*/, uint32_t /*s*/) {
    return Continue(m, op);
  }
};

template <int C, int Op, int W>
ZAVIK_HOT bool HoldsAfterOperation(uint32_t d, uint32_t s) {
  if constexpr (Op == 0) return HoldsAfterAdd<C, W>(d, s);
  if constexpr (Op == 5 || Op == 7) return HoldsAfterSub<C, W>(d, s);
  if constexpr (Op == 1) return HoldsAfterLogic<C, W>(d | s);
  if constexpr (Op == 4) return HoldsAfterLogic<C, W>(d & s);
  if constexpr (Op == 6) return HoldsAfterLogic<C, W>(d ^ s);
}

template <int C>
struct BranchOn {
  template <int Op, int W>
  ZAVIK_HOT static uint32_t After(Cpu& /*m*/, const DecodedOp& op, uint32_t d, uint32_t s) {
    const DecodedOp& jcc = (&op)[1];
    return HoldsAfterOperation<C, Op, W>(d, s) ? jcc.imm : FallThrough(jcc);
  }
};

// 0x00-0x39 with bit 1 clear: r/m <- r/m op reg (CMP writes nothing).
template <int Op, int W, EaKind K, typename Tail = GoOn>
uint32_t AluToRm(Cpu& m, const DecodedOp& op) {
  uint32_t d, s;
  if constexpr (Op == 7) {
    const uint8_t* at = ReadPlace<W, K>(m, op);
    if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
    d = Load<W>(at);
    s = ReadRegister<W>(m, op.reg);
    Operate<Op, W>(m, d, s);
  } else {
    uint8_t* at = WritePlace<W, K>(m, op);
    if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
    d = Load<W>(at);
    s = ReadRegister<W>(m, op.reg);
    Store<W>(at, Operate<Op, W>(m, d, s));
  }
  return Tail::template After<Op, W>(m, op, d, s);
}

// 0x02-0x3B with bit 1 set: reg <- reg op r/m.
template <int Op, int W, EaKind K, typename Tail = GoOn>
uint32_t AluToReg(Cpu& m, const DecodedOp& op) {
  const uint8_t* at = ReadPlace<W, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  const uint32_t d = ReadRegister<W>(m, op.reg);
  const uint32_t s = Load<W>(at);
  const uint32_t r = Operate<Op, W>(m, d, s);
  if constexpr (Op != 7) WriteRegister<W>(m, op.reg, r);
  return Tail::template After<Op, W>(m, op, d, s);
}

// 0x80-0x83 and the accumulator forms: r/m <- r/m op imm.
template <int Op, int W, EaKind K, typename Tail = GoOn>
uint32_t AluImm(Cpu& m, const DecodedOp& op) {
  uint32_t d;
  if constexpr (Op == 7) {
    const uint8_t* at = ReadPlace<W, K>(m, op);
    if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
    d = Load<W>(at);
    Operate<Op, W>(m, d, op.imm);
  } else {
    uint8_t* at = WritePlace<W, K>(m, op);
    if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
    d = Load<W>(at);
    Store<W>(at, Operate<Op, W>(m, d, op.imm));
  }
  return Tail::template After<Op, W>(m, op, d, op.imm);
}

// 0x84/0x85: the flags of r/m AND reg.
template <int W, EaKind K, typename Tail = GoOn>
uint32_t TestReg(Cpu& m, const DecodedOp& op) {
  const uint8_t* at = ReadPlace<W, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  const uint32_t d = Load<W>(at);
  const uint32_t s = ReadRegister<W>(m, op.reg);
  NoteLogic<W>(m, d & s);
  return Tail::template After<4, W>(m, op, d, s);
}

// 0xA8/0xA9 and 0xF6/0xF7 /0: the flags of r/m AND imm.
template <int W, EaKind K, typename Tail = GoOn>
uint32_t TestImm(Cpu& m, const DecodedOp& op) {
  const uint8_t* at = ReadPlace<W, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  const uint32_t d = Load<W>(at);
  NoteLogic<W>(m, d & op.imm);
  return Tail::template After<4, W>(m, op, d, op.imm);
}

// 0x40-0x4F: INC and DEC of a doubleword register; CF stays.
template <bool Dec>
uint32_t IncDec(Cpu& m, const DecodedOp& op) {
  SetReg32(m, op.rm, NoteStep<Dec>(m, Reg32(m, op.rm)));
  return Continue(m, op);
}

// INC or DEC of a register fused with the Jcc on condition C after it.
template <bool Dec, int C>
uint32_t IncDecJcc(Cpu& m, const DecodedOp& op) {
  const uint32_t v = Reg32(m, op.rm);
  SetReg32(m, op.rm, NoteStep<Dec>(m, v));
  const DecodedOp& jcc = (&op)[1];
  return HoldsAfterStep<C, Dec>(v, m.blockCache.pending.carry) ? jcc.imm : FallThrough(jcc);
}

// 0xFE/0xFF /0 and /1: INC and DEC of r/m; CF stays.
template <bool Dec, int W, EaKind K>
uint32_t IncDecRm(Cpu& m, const DecodedOp& op) {
  uint8_t* at = WritePlace<W, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  Materialize(m);
  const uint32_t carry = m.EFLAGS & CF;
  const uint32_t v = Load<W>(at);
  const uint32_t r = Dec ? Sub<W>(m, v, 1) : Add<W>(m, v, 1);
  SetFlags(m, CF, carry);
  Store<W>(at, r);
  return Continue(m, op);
}

// The host bytes of a doubleword push, with ESP not yet moved, or nullptr.
ZAVIK_HOT uint8_t* PushPlace(Cpu& m) {
  const uint32_t esp = Reg32(m, ESP) - 4;
  if (esp < m.StackLimit) [[unlikely]] return nullptr;
  if (!WritableSelector(m.SegRegs[SS]) || !m.DataMemory.DirectWritable(static_cast<int32_t>(esp), 4)) [[unlikely]]
    return nullptr;
  return BytesAt(m.DataMemory, esp);
}

// The host bytes of a doubleword pop, or nullptr.
ZAVIK_HOT const uint8_t* PopPlace(Cpu& m) { return PopPlaceAt(m, Reg32(m, ESP)); }

// 0x50-0x57: PUSH of a register (PUSH ESP pushes the value before the push).
inline uint32_t PushReg(Cpu& m, const DecodedOp& op) {
  uint8_t* at = PushPlace(m);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  PushAt(m, at, Reg32(m, op.rm));
  return Continue(m, op);
}

// 0x68/0x6A.
inline uint32_t PushImm(Cpu& m, const DecodedOp& op) {
  uint8_t* at = PushPlace(m);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  PushAt(m, at, op.imm);
  return Continue(m, op);
}

// 0x58-0x5F: POP ESP leaves ESP equal to the value read.
inline uint32_t PopReg(Cpu& m, const DecodedOp& op) {
  const uint8_t* at = PopPlace(m);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  const uint32_t v = Load<DwordWidth>(at);
  SetReg32(m, ESP, Reg32(m, ESP) + 4);
  SetReg32(m, op.rm, v);
  return Continue(m, op);
}

// 0x8D with a memory operand.
template <EaKind K>
uint32_t LoadAddress(Cpu& m, const DecodedOp& op) {
  SetReg32(m, op.reg, Ea<K>(m, op));
  return Continue(m, op);
}

// 0xB0-0xBF and 0xC6/0xC7 /0: r/m <- imm.
template <int W, EaKind K>
uint32_t MovImm(Cpu& m, const DecodedOp& op) {
  uint8_t* at = WritePlace<W, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  Store<W>(at, op.imm);
  return Continue(m, op);
}

// 0x0F 0xB6/0xB7/0xBE/0xBF: a byte or word of r/m, zero- or sign-extended into a
// doubleword register.
template <int W, bool Signed, EaKind K>
uint32_t MovExtend(Cpu& m, const DecodedOp& op) {
  uint32_t v;
  if constexpr (K == EaKind::Register) {
    v = ReadRegister<W>(m, op.rm);
  } else {
    const uint8_t* at = ReadPlace<W, K>(m, op);
    if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
    v = Load<W>(at);
  }
  if constexpr (Signed) v = SignExtend<W>(v);
  SetReg32(m, op.reg, v);
  return Continue(m, op);
}

// Jcc short and near: imm is the target.
template <int C>
uint32_t Jcc(Cpu& m, const DecodedOp& op) {
  return Holds<C>(m) ? op.imm : FallThrough(op);
}

// 0x0F 0x90-0x9F: SETcc of r/m8.
template <int C, EaKind K>
uint32_t SetOn(Cpu& m, const DecodedOp& op) {
  uint8_t* at = WritePlace<ByteWidth, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  *at = Holds<C>(m) ? 1 : 0;
  return Continue(m, op);
}

// 0xEB (but a jump to itself) and 0xE9.
inline uint32_t Jmp(Cpu& /*m*/, const DecodedOp& op) { return op.imm; }

// 0xE8: the return address is pushed.
inline uint32_t Call(Cpu& m, const DecodedOp& op) {
  uint8_t* at = PushPlace(m);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  PushAt(m, at, FallThrough(op));
  return op.imm;
}

// 0xC3, and 0xC2 (imm: the bytes released).
inline uint32_t Ret(Cpu& m, const DecodedOp& op) {
  const uint8_t* at = PopPlace(m);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  const uint32_t target = Load<DwordWidth>(at);
  SetReg32(m, ESP, Reg32(m, ESP) + 4 + op.imm);
  return target;
}

// 0xC0/0xC1 (imm: the count), 0xD0/0xD1 (imm: 1), 0xD2/0xD3 (ByCl: by CL). A count of 0
// touches neither the operand nor the flags.
template <int Op, int W, bool ByCl, EaKind K>
uint32_t ShiftRm(Cpu& m, const DecodedOp& op) {
  const uint32_t count = (ByCl ? Reg32(m, ECX) : op.imm) & 0x1F;
  if (count == 0) return Continue(m, op);
  uint8_t* at = WritePlace<W, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  const uint32_t d = Load<W>(at);
  if constexpr (Op < 4) {
    Materialize(m);  // RCL and RCR read CF; the rotates keep SF, ZF, AF and PF
    Store<W>(at, Rotate<W>(m, Op, d, count));
  } else {
    Store<W>(at, NoteShift<W>(m, Op, d, count));
  }
  return Continue(m, op);
}

// 0x90: NOP. 0x91-0x97: XCHG of EAX and a register.
inline uint32_t Nop(Cpu& m, const DecodedOp& op) { return Continue(m, op); }
inline uint32_t XchgEax(Cpu& m, const DecodedOp& op) {
  const uint32_t a = Reg32(m, EAX);
  SetReg32(m, EAX, Reg32(m, op.rm));
  SetReg32(m, op.rm, a);
  return Continue(m, op);
}

// 0x87 with a register operand: XCHG of two registers.
inline uint32_t XchgRegs(Cpu& m, const DecodedOp& op) {
  const uint32_t rm = Reg32(m, op.rm);
  SetReg32(m, op.rm, Reg32(m, op.reg));
  SetReg32(m, op.reg, rm);
  return Continue(m, op);
}

// 0x98: CWDE (EAX <- AX sign-extended). 0x99: CDQ (EDX <- the sign of EAX).
inline uint32_t Cwde(Cpu& m, const DecodedOp& op) {
  SetReg32(m, EAX, SignExtend<WordWidth>(Reg32(m, EAX)));
  return Continue(m, op);
}
inline uint32_t Cdq(Cpu& m, const DecodedOp& op) {
  SetReg32(m, EDX, m.Regs[EAX] < 0 ? 0xFFFFFFFFu : 0);
  return Continue(m, op);
}

// The signed doubleword product a * b: its low half, with the flags of IMUL noted (CF and
// OF when the product does not fit the low half).
ZAVIK_HOT uint32_t SignedProduct(Cpu& m, uint32_t a, uint32_t b) {
  const int64_t product = int64_t{static_cast<int32_t>(a)} * static_cast<int32_t>(b);
  const auto low = static_cast<uint32_t>(product);
  const bool lost = static_cast<int64_t>(static_cast<int32_t>(low)) != product;
  NoteOutcome<DwordWidth>(m, low, lost, lost);
  return low;
}

// 0x0F 0xAF: reg <- reg * r/m (doublewords).
template <EaKind K>
uint32_t ImulReg(Cpu& m, const DecodedOp& op) {
  const uint8_t* at = ReadPlace<DwordWidth, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  SetReg32(m, op.reg, SignedProduct(m, Reg32(m, op.reg), Load<DwordWidth>(at)));
  return Continue(m, op);
}

// 0x69/0x6B: reg <- r/m * imm (doublewords; imm already sign-extended).
template <EaKind K>
uint32_t ImulImm(Cpu& m, const DecodedOp& op) {
  const uint8_t* at = ReadPlace<DwordWidth, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  SetReg32(m, op.reg, SignedProduct(m, Load<DwordWidth>(at), op.imm));
  return Continue(m, op);
}

// 0xF7 /2 to /7 of a doubleword: NOT, NEG, MUL, IMUL, DIV and IDIV. A divide that faults
// takes the general handler, which reports it.
template <int Op, EaKind K>
uint32_t Unary(Cpu& m, const DecodedOp& op) {
  if constexpr (Op == 2 || Op == 3) {
    uint8_t* at = WritePlace<DwordWidth, K>(m, op);
    if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
    const uint32_t d = Load<DwordWidth>(at);
    Store<DwordWidth>(at, Op == 2 ? ~d : NoteSub<DwordWidth>(m, 0, d));
  } else {
    const uint8_t* at = ReadPlace<DwordWidth, K>(m, op);
    if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
    const uint32_t s = Load<DwordWidth>(at);
    const uint32_t a = Reg32(m, EAX);
    if constexpr (Op == 4) {
      const uint64_t product = uint64_t{a} * s;
      const bool lost = (product >> 32) != 0;
      NoteOutcome<DwordWidth>(m, static_cast<uint32_t>(product), lost, lost);
      SetReg32(m, EAX, static_cast<uint32_t>(product));
      SetReg32(m, EDX, static_cast<uint32_t>(product >> 32));
    } else if constexpr (Op == 5) {
      const int64_t product = int64_t{static_cast<int32_t>(a)} * static_cast<int32_t>(s);
      SignedProduct(m, a, s);
      SetReg32(m, EAX, static_cast<uint32_t>(product));
      SetReg32(m, EDX, static_cast<uint32_t>(static_cast<uint64_t>(product) >> 32));
    } else if constexpr (Op == 6) {
      const uint64_t dividend = (uint64_t{Reg32(m, EDX)} << 32) | a;
      if (s == 0 || dividend / s > 0xFFFFFFFFu) [[unlikely]] return RunGeneral(m, op);
      SetReg32(m, EAX, static_cast<uint32_t>(dividend / s));
      SetReg32(m, EDX, static_cast<uint32_t>(dividend % s));
    } else {
      const auto dividend = static_cast<int64_t>((uint64_t{Reg32(m, EDX)} << 32) | a);
      const int64_t divisor = static_cast<int32_t>(s);
      if (divisor == 0 || (dividend == INT64_MIN && divisor == -1)) [[unlikely]] return RunGeneral(m, op);
      const int64_t q = dividend / divisor;
      if (q > INT32_MAX || q < INT32_MIN) [[unlikely]] return RunGeneral(m, op);
      SetReg32(m, EAX, static_cast<uint32_t>(q));
      SetReg32(m, EDX, static_cast<uint32_t>(dividend % divisor));
    }
  }
  return Continue(m, op);
}

// 0xFF /6: PUSH of a doubleword r/m.
template <EaKind K>
uint32_t PushRm(Cpu& m, const DecodedOp& op) {
  const uint8_t* from = ReadPlace<DwordWidth, K>(m, op);
  uint8_t* at = PushPlace(m);
  if (from == nullptr || at == nullptr) [[unlikely]] return RunGeneral(m, op);
  PushAt(m, at, Load<DwordWidth>(from));
  return Continue(m, op);
}

// 0xFF /4: JMP to a doubleword r/m.
template <EaKind K>
uint32_t JmpRm(Cpu& m, const DecodedOp& op) {
  const uint8_t* from = ReadPlace<DwordWidth, K>(m, op);
  if (from == nullptr) [[unlikely]] return RunGeneral(m, op);
  return Load<DwordWidth>(from);
}

// 0xFF /2: CALL to a doubleword r/m.
template <EaKind K>
uint32_t CallRm(Cpu& m, const DecodedOp& op) {
  const uint8_t* from = ReadPlace<DwordWidth, K>(m, op);
  uint8_t* at = PushPlace(m);
  if (from == nullptr || at == nullptr) [[unlikely]] return RunGeneral(m, op);
  const uint32_t target = Load<DwordWidth>(from);
  PushAt(m, at, FallThrough(op));
  return target;
}

// 0xC9: LEAVE: ESP <- EBP, then EBP is popped.
inline uint32_t LeaveFrame(Cpu& m, const DecodedOp& op) {
  const uint32_t frame = Reg32(m, EBP);
  const uint8_t* at = PopPlaceAt(m, frame);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  SetReg32(m, EBP, Load<DwordWidth>(at));
  SetReg32(m, ESP, frame + 4);
  return Continue(m, op);
}

}  // namespace zavik::blocks386
