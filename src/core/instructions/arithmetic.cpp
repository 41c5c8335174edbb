// Two-operand arithmetic and logic: ADD, OR, ADC, SBB, AND, SUB, XOR and CMP in their
// register/memory, accumulator and immediate-group forms, TEST, and INC and DEC of the
// doubleword registers. Through the byte rules a result is stored only when it differs
// from the destination's old value, so an operation that leaves the value unchanged never
// faults; the fast paths, whose destination is known writable, store it either way.
#include "core/alu.h"
#include "core/instructions/arithmetic_rules.h"
#include "core/instructions/instructions.h"
#include "core/unsupported.h"

namespace zavik {

namespace {

using arithmetic_rules::Apply;
using arithmetic_rules::Subtracts;

// The register/memory forms on plain operands; false sends the instruction to the general
// path. CMP only reads its destination. The destination is known to be writable here, so
// the result is stored without a test: an unchanged value stored is the same as none.
template <int K, int W>
ZAVIK_HOT bool ArithmeticRmFast(Cpu& m, const OperandRef& op, int sizeCode) {
  if (Subtracts(K) && m.traceCompares) return false;
  uint8_t* reg = RegisterBytes<W>(m, op.Reg);
  if (op.Flags & RegIsDest) {
    if (W == WordWidth && op.IsRegister) return false;
    const uint8_t* source = ReadableRm<W>(m, op);
    if (!source) return false;
    const uint32_t d = Load<W>(reg);
    const uint32_t r = Apply<K, false>(m, d, Load<W>(source), sizeCode);
    Store<W>(reg, r);
  } else if constexpr (K == 7) {
    const uint8_t* dest = ReadableRm<W>(m, op);
    if (!dest) return false;
    Apply<K, false>(m, Load<W>(dest), Load<W>(reg), sizeCode);
  } else {
    uint8_t* dest = WritableRm<W>(m, op);
    if (!dest) return false;
    const uint32_t d = Load<W>(dest);
    const uint32_t r = Apply<K, false>(m, d, Load<W>(reg), sizeCode);
    Store<W>(dest, r);
  }
  return true;
}

// Operation k chosen at run time (the immediate group's reg field).
template <bool Traced = true>
ZAVIK_HOT uint32_t ApplyOperation(Cpu& m, int k, uint32_t d, uint32_t s, int sizeCode) {
  switch (k) {
    case 0: return Apply<0, Traced>(m, d, s, sizeCode);
    case 1: return Apply<1, Traced>(m, d, s, sizeCode);
    case 2: return Apply<2, Traced>(m, d, s, sizeCode);
    case 3: return Apply<3, Traced>(m, d, s, sizeCode);
    case 4: return Apply<4, Traced>(m, d, s, sizeCode);
    case 5: return Apply<5, Traced>(m, d, s, sizeCode);
    case 6: return Apply<6, Traced>(m, d, s, sizeCode);
    default: return Apply<7, Traced>(m, d, s, sizeCode);
  }
}

// The accumulator at a width, and the immediate that follows the opcode.
struct AccumulatorForm {
  int width;
  uint32_t imm;
  int size;
};

// Wide is the opcode's bit 0; Plain: no prefix is active, so a wide form is a doubleword.
template <int Wide, bool Plain>
ZAVIK_HOT AccumulatorForm ReadAccumulatorForm(const Machine& m) {
  if (!Wide) return {ByteWidth, InstrByte(m, 1), 1};
  if (!Plain && m.OpSizePrefix) return {WordWidth, InstrWord(m, 1), 2};
  return {DwordWidth, InstrDword(m, 1), 4};
}

// The general path: every selector, the edges of the arrays, the trace.
template <int K>
[[gnu::noinline]] uint32_t ArithmeticRmGeneral(Cpu& m, uint32_t eip) {
  const uint8_t opcode = m.InstrBytes[0];
  const OperandRef op = DecodeModRM(m, 1, opcode);
  const uint32_t next = LeaveAt(m, eip + op.Length);
  WithWidth(op.Width, [&m, op, opcode]<int W>() ZAVIK_HOT_LAMBDA {
    const OperandValues v = ReadOperands<W>(m, op);
    const uint32_t r = Apply<K>(m, v.dest, v.source, opcode & 1);
    if (r != v.dest) WriteOperand<W>(m, op, r);
  });
  return next;
}

}  // namespace

// Form is the opcode's low two bits: bit 0 wide (a doubleword; a word under 0x66, which
// takes the general path), bit 1 the register is the destination.
template <int K, int Form, int A>
uint32_t ArithmeticRm(Cpu& m, uint32_t eip) {
  constexpr int W = (Form & WideFlag) ? DwordWidth : ByteWidth;
  if (A == AnyForm && (Form & WideFlag) && m.OpSizePrefix) return ArithmeticRmGeneral<K>(m, eip);
  uint32_t next = 0;
  const bool done = WithModRM<A>(m, 1, Form, [&m, &next, eip](const OperandRef op) ZAVIK_HOT_LAMBDA {
    if (!ArithmeticRmFast<K, W>(m, op, Form & 1)) return false;
    next = eip + op.Length;
    return true;
  });
  return done ? LeaveAt(m, next) : ArithmeticRmGeneral<K>(m, eip);
}

template <int K, int Wide, bool Plain>
uint32_t ArithmeticAccumulator(Cpu& m, uint32_t eip) {
  const AccumulatorForm form = ReadAccumulatorForm<Wide, Plain>(m);
  const uint32_t next = LeaveAt(m, eip + form.size);
  const uint32_t d = ReadRegister(m, EAX, form.width);
  const uint32_t r = Apply<K>(m, d, form.imm, Wide);
  if (r != d) WriteRegister(m, EAX, form.width, r);
  return next;
}

// The forms the decoder names.
#define ZAVIK_ARITHMETIC_RM_FORMS(K)      \
  ZAVIK_ADDRESS_FORMS(ArithmeticRm, K, 0) \
  ZAVIK_ADDRESS_FORMS(ArithmeticRm, K, 1) \
  ZAVIK_ADDRESS_FORMS(ArithmeticRm, K, 2) \
  ZAVIK_ADDRESS_FORMS(ArithmeticRm, K, 3)
ZAVIK_ARITHMETIC_RM_FORMS(0)
ZAVIK_ARITHMETIC_RM_FORMS(1)
ZAVIK_ARITHMETIC_RM_FORMS(2)
ZAVIK_ARITHMETIC_RM_FORMS(3)
ZAVIK_ARITHMETIC_RM_FORMS(4)
ZAVIK_ARITHMETIC_RM_FORMS(5)
ZAVIK_ARITHMETIC_RM_FORMS(6)
ZAVIK_ARITHMETIC_RM_FORMS(7)
#undef ZAVIK_ARITHMETIC_RM_FORMS
#define ZAVIK_ARITHMETIC_ACCUMULATOR_FORMS(K)                              \
  template uint32_t ArithmeticAccumulator<K, 0, false>(Cpu&, uint32_t); \
  template uint32_t ArithmeticAccumulator<K, 1, false>(Cpu&, uint32_t); \
  template uint32_t ArithmeticAccumulator<K, 0, true>(Cpu&, uint32_t);  \
  template uint32_t ArithmeticAccumulator<K, 1, true>(Cpu&, uint32_t);
ZAVIK_ARITHMETIC_ACCUMULATOR_FORMS(0)
ZAVIK_ARITHMETIC_ACCUMULATOR_FORMS(1)
ZAVIK_ARITHMETIC_ACCUMULATOR_FORMS(2)
ZAVIK_ARITHMETIC_ACCUMULATOR_FORMS(3)
ZAVIK_ARITHMETIC_ACCUMULATOR_FORMS(4)
ZAVIK_ARITHMETIC_ACCUMULATOR_FORMS(5)
ZAVIK_ARITHMETIC_ACCUMULATOR_FORMS(6)
ZAVIK_ARITHMETIC_ACCUMULATOR_FORMS(7)
#undef ZAVIK_ARITHMETIC_ACCUMULATOR_FORMS

namespace {

// The immediate group on every operand, by the byte rules (and 0x82, which ends).
[[gnu::noinline]] uint32_t ArithmeticImmediateGeneral(Cpu& m, uint32_t eip) {
  const uint8_t opcode = m.InstrBytes[0];
  if (opcode == 0x82) Unsupported(m, "0x82");
  const OperandRef op = DecodeModRM(m, 1, opcode & 1);
  const int at = 1 + op.Length;
  uint32_t s;
  int size = 1;
  if (opcode != 0x81) {
    s = InstrSignedByte(m, at);
  } else if (m.OpSizePrefix) {
    s = InstrWord(m, at);
    size = 2;
  } else {
    s = InstrDword(m, at);
    size = 4;
  }
  const uint32_t next = LeaveAt(m, eip + op.Length + size);
  WithWidth(op.Width, [&m, op, s, opcode]<int W>() ZAVIK_HOT_LAMBDA {
    const uint32_t d = ReadRm<W>(m, op);
    const uint32_t r = ApplyOperation(m, op.Reg, d, s, opcode & 1);
    if (r != d) WriteRm<W>(m, op, r);
  });
  return next;
}

}  // namespace

// 0x80 op r/m8, imm8 and 0x83 op r/m32, imm8 sign-extend their byte; 0x81 takes a
// doubleword (a word under 0x66, which takes the general path, as does 0x82). The
// operation is the reg field. CMP only reads its destination.
template <int Opcode, int A>
uint32_t ArithmeticImmediate(Cpu& m, uint32_t eip) {
  constexpr int Wide = Opcode & 1;
  constexpr int W = Wide ? DwordWidth : ByteWidth;
  if (Opcode == 0x82 || (A == AnyForm && Wide && m.OpSizePrefix)) return ArithmeticImmediateGeneral(m, eip);
  uint32_t next = 0;
  const bool done = WithModRM<A>(m, 1, Wide, [&m, &next, eip](const OperandRef op) ZAVIK_HOT_LAMBDA {
    const int k = op.Reg;
    if (Subtracts(k) && m.traceCompares) return false;
    const int at = 1 + op.Length;
    const uint32_t s = Opcode == 0x81 ? InstrDword(m, at) : InstrSignedByte(m, at);
    if (k == 7) {
      const uint8_t* dest = ReadableRm<W>(m, op);
      if (!dest) return false;
      Apply<7, false>(m, Load<W>(dest), s, Wide);
    } else {
      uint8_t* dest = WritableRm<W>(m, op);
      if (!dest) return false;
      const uint32_t d = Load<W>(dest);
      const uint32_t r = ApplyOperation<false>(m, k, d, s, Opcode & 1);
      Store<W>(dest, r);
    }
    next = eip + op.Length + (Opcode == 0x81 ? 4 : 1);
    return true;
  });
  return done ? LeaveAt(m, next) : ArithmeticImmediateGeneral(m, eip);
}

ZAVIK_ADDRESS_FORMS(ArithmeticImmediate, 0x80)
ZAVIK_ADDRESS_FORMS(ArithmeticImmediate, 0x81)
template uint32_t ArithmeticImmediate<0x82>(Cpu&, uint32_t);
ZAVIK_ADDRESS_FORMS(ArithmeticImmediate, 0x83)

template <int A>
uint32_t TestRm(Cpu& m, uint32_t eip) {
  const uint8_t opcode = m.InstrBytes[0];
  if (A == AnyForm && m.OpSizePrefix) UnsupportedWithBox(m, "TEST REG16, REG/MEM", "TEST with a 16-bit operand");
  const OperandRef op = DecodeOperand<A>(m, 1, static_cast<uint8_t>((opcode & 1) | RegIsDest));
  const uint32_t next = LeaveAt(m, eip + op.Length);
  WithWidth(op.Width, [&m, op]<int W>() ZAVIK_HOT_LAMBDA {
    if (const uint8_t* rm = ReadableRm<W>(m, op)) {
      LogicFlags(m, Load<W>(rm) & Load<W>(RegisterBytes<W>(m, op.Reg)));
    } else {
      const OperandValues v = ReadOperands<W>(m, op);
      LogicFlags(m, v.dest & v.source);
    }
  });
  return next;
}

ZAVIK_ADDRESS_FORMS(TestRm)

uint32_t TestAccumulator(Cpu& m, uint32_t eip) {
  const AccumulatorForm form =
      (m.InstrBytes[0] & 1) ? ReadAccumulatorForm<1, false>(m) : ReadAccumulatorForm<0, false>(m);
  const uint32_t next = LeaveAt(m, eip + form.size);
  LogicFlags(m, ReadRegister(m, EAX, form.width) & form.imm);
  return next;
}

// Always the whole doubleword register; the flags of AluAdd (v, 1), with CF kept.
template <int R>
uint32_t IncRegister(Cpu& m, uint32_t eip) {
  const FlagResult sum = AddFlags(Reg32(m, R), 1);
  m.EFLAGS = (m.EFLAGS & ~(SixFlags & ~CF)) | (sum.flags & ~CF);
  SetReg32(m, R, sum.value);
  return eip;
}

// Under 0x66 only bits 0-15 of the register receive the word result.
template <int R>
uint32_t DecRegister(Cpu& m, uint32_t eip) {
  const uint32_t v = AluDec(m, Reg32(m, R), 1);
  WriteRegister(m, R, m.OpSizePrefix ? WordWidth : DwordWidth, v);
  return eip;
}

#define ZAVIK_REGISTER_FORMS(H)                \
  template uint32_t H<EAX>(Cpu&, uint32_t); \
  template uint32_t H<ECX>(Cpu&, uint32_t); \
  template uint32_t H<EDX>(Cpu&, uint32_t); \
  template uint32_t H<EBX>(Cpu&, uint32_t); \
  template uint32_t H<ESP>(Cpu&, uint32_t); \
  template uint32_t H<EBP>(Cpu&, uint32_t); \
  template uint32_t H<ESI>(Cpu&, uint32_t); \
  template uint32_t H<EDI>(Cpu&, uint32_t);
ZAVIK_REGISTER_FORMS(IncRegister)
ZAVIK_REGISTER_FORMS(DecRegister)
#undef ZAVIK_REGISTER_FORMS

}  // namespace zavik
