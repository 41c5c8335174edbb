// The x87 instructions, decoded by escape opcode and ModR/M byte: a memory form picks its
// operation by the reg field, a register form (mod 3) by the whole byte.
#include "core/fpu/escapes.h"

#include "core/fpu/environment.h"
#include "core/fpu/formats.h"
#include "core/fpu/unit.h"
#include "core/instructions/i386/i386.h"
#include "core/instructions/instructions.h"

namespace zavik::fpu {

namespace {

struct Mem {
  int32_t selector;
  uint32_t offset;
};

// The arithmetic of the reg field: D8 and the memory forms compute ST(0) = ST(0) op x;
// DC and DE register forms store into ST(i), where the reversed names swap.
constexpr Binary Into0[8] = {Binary::Add, Binary::Mul, Binary::Add, Binary::Add,
                             Binary::Sub, Binary::SubR, Binary::Div, Binary::DivR};
constexpr Binary IntoI[8] = {Binary::Add, Binary::Mul, Binary::Add, Binary::Add,
                             Binary::SubR, Binary::Sub, Binary::DivR, Binary::Div};

// ---- the operations, in the unit's terms ----

// ST(dest) = ST(dest) op ST(src), then a pop for the P forms.
void ArithmeticRegisters(Cpu& m, Binary op, int dest, int src, bool pop) {
  FpuState& s = State(m);
  if (s.Empty(dest) || s.Empty(src)) {
    if (!StackUnderflow(m)) return;
    SetSt(s, dest, Indefinite);
  } else {
    const Outcome r = active::Compute(op, s.St(dest), s.St(src), EnvOf(s));
    if (Signal(m, r.flags)) return;
    SetSt(s, dest, r.value);
  }
  if (pop) Pop(s);
}

// ST(0) = ST(0) op x, x from memory.
void ArithmeticMemory(Cpu& m, Binary op, MemoryOperand x) {
  FpuState& s = State(m);
  if (s.Empty(0)) {
    if (StackUnderflow(m)) SetSt(s, 0, Indefinite);
    return;
  }
  const Outcome r = active::Compute(op, s.St(0), x, EnvOf(s));
  if (Signal(m, r.flags)) return;
  SetSt(s, 0, r.value);
}

// The C0, C2 and C3 of an unordered comparison.
constexpr uint16_t Unordered = C0 | C2 | C3;

// FCOM, FUCOM and their popping forms: C0, C2, C3 from ST(0) against x, a register or
// (x.format) a memory operand.
void CompareTo(Cpu& m, bool operandsEmpty, const Float80& x, Ordering ordering, int pops) {
  FpuState& s = State(m);
  if (operandsEmpty) {
    const bool masked = StackUnderflow(m);
    s.status |= Unordered;  // masked or not
    if (!masked) return;
  } else if (Signal(m, active::Compare(s.St(0), x, ordering, EnvOf(s)))) {
    return;
  }
  for (int i = 0; i < pops; ++i) Pop(s);
}

void CompareToMemory(Cpu& m, MemoryOperand x, int pops) {
  FpuState& s = State(m);
  if (s.Empty(0)) {
    const bool masked = StackUnderflow(m);
    s.status |= Unordered;
    if (!masked) return;
  } else if (Signal(m, active::Compare(s.St(0), x, EnvOf(s)))) {
    return;
  }
  for (int i = 0; i < pops; ++i) Pop(s);
}

// FCOMI, FUCOMI and their popping forms: ZF, PF and CF from the comparison of ST(0) with
// ST(i) (as C3, C2 and C0), OF, SF and AF cleared.
void CompareIntoFlags(Cpu& m, int i, Ordering ordering, bool pop) {
  FpuState& s = State(m);
  uint16_t conditions = 0;
  if (s.Empty(0) || s.Empty(i)) {
    if (!StackUnderflow(m)) pop = false;
    conditions = Unordered;
  } else {
    const uint16_t flags = active::Compare(s.St(0), s.St(i), ordering, EnvOf(s));
    conditions = flags & Unordered;
    // An unmasked invalid operation still sets the flags, but does not pop.
    if (Signal(m, static_cast<uint16_t>(flags & ~Unordered), C1)) pop = false;
  }
  uint32_t f = m.EFLAGS & ~(zavik::CF | zavik::PF | zavik::AF | zavik::ZF | zavik::SF | zavik::OF);
  if (conditions & C3) f |= zavik::ZF;
  if (conditions & C2) f |= zavik::PF;
  if (conditions & C0) f |= zavik::CF;
  m.EFLAGS = f;
  if (pop) Pop(s);
}

// An operation on ST(0) alone (FSQRT, FRNDINT, FSIN, FCOS, F2XM1).
// The instructions whose C2 tells an incomplete reduction or an operand out of range:
// a stack fault clears it.
void ClearC2OnStackFault(FpuState& s, bool reports) {
  if (reports) s.status &= static_cast<uint16_t>(~C2);
}

void OnTop(Cpu& m, Unary op) {
  FpuState& s = State(m);
  if (s.Empty(0)) {
    ClearC2OnStackFault(s, op == Unary::Sin || op == Unary::Cos);
    if (StackUnderflow(m)) SetSt(s, 0, Indefinite);
    return;
  }
  const Outcome r = active::Compute(op, s.St(0), EnvOf(s));
  if (Signal(m, r.flags)) return;
  SetSt(s, 0, r.value);
}

// FPREM, FPREM1, FSCALE (ST(0) = ST(0) op ST(1)) and FPATAN, FYL2X, FYL2XP1 (ST(1) = ST(1)
// op ST(0), then a pop).
void OnTopTwo(Cpu& m, Binary op) {
  FpuState& s = State(m);
  const bool intoSecond = op == Binary::Atan || op == Binary::Yl2x || op == Binary::Yl2xp1;
  const int dest = intoSecond ? 1 : 0;
  if (s.Empty(0) || s.Empty(1)) {
    ClearC2OnStackFault(s, op == Binary::Prem || op == Binary::Prem1);
    if (!StackUnderflow(m)) return;
    SetSt(s, dest, Indefinite);
  } else {
    const Outcome r = active::Compute(op, s.St(0), s.St(1), EnvOf(s));
    if (Signal(m, r.flags)) return;
    SetSt(s, dest, r.value);
  }
  if (intoSecond) Pop(s);
}

// FXTRACT, FSINCOS, FPTAN: ST(0) replaced, a second value pushed.
void OnTopSplit(Cpu& m, Split op) {
  FpuState& s = State(m);
  if (s.Empty(0) || !s.Empty(7)) ClearC2OnStackFault(s, op != Split::Extract);
  if (s.Empty(0)) {
    if (!StackUnderflow(m)) return;
    SetSt(s, 0, Indefinite);
    Push(s, Indefinite);
    return;
  }
  if (!s.Empty(7)) {
    if (!StackOverflow(m)) return;
    SetSt(s, 0, Indefinite);
    Push(s, Indefinite);
    return;
  }
  const PairOutcome r = active::Compute(op, s.St(0), EnvOf(s));
  if (Signal(m, r.flags)) return;
  SetSt(s, 0, r.replaced);
  if (r.pushes) Push(s, r.pushed);
}

// FLD of a converted value (its conversion flags first).
void LoadConverted(Cpu& m, const Outcome& x) {
  FpuState& s = State(m);
  if (!s.Empty(7)) {
    if (StackOverflow(m)) Push(s, Indefinite);
    return;
  }
  // An unmasked denormal operand still loads; an unmasked invalid operation does not.
  if (Signal(m, x.flags) && (x.flags & IE)) return;
  Push(s, x.value);
}

// FLD of a value that needs no conversion: C1 cleared.
void LoadExact(Cpu& m, const Float80& v) {
  SetC1(State(m), false);
  PushChecked(m, v);
}

void LoadConstant(Cpu& m, Constant c) {
  FpuState& s = State(m);
  if (!s.Empty(7)) {
    if (StackOverflow(m)) Push(s, Indefinite);
    return;
  }
  const Outcome r = active::Load(c, EnvOf(s));
  if (Signal(m, r.flags)) return;
  Push(s, r.value);
}

// The stores to memory: the format's value of ST(0), or its indefinite when ST(0) is
// empty. An unmasked invalid operation, overflow or underflow leaves memory as it was.
enum class Format { Single, Double, Int16, Int32, Int64, Bcd, Extended };

Stored IndefiniteIn(Format f) {
  switch (f) {
    case Format::Single: return {0xFFC00000u, 0, 0};
    case Format::Double: return {0xFFF8000000000000ull, 0, 0};
    case Format::Int16: return {0x8000, 0, 0};
    case Format::Int32: return {0x80000000u, 0, 0};
    case Format::Int64: return {0x8000000000000000ull, 0, 0};
    case Format::Bcd: return {0xC000000000000000ull, 0xFFFF, 0};
    case Format::Extended: return {Indefinite.mantissa, Indefinite.signExp, 0};
  }
  return {};
}

Stored Convert(Format f, const Float80& v, Env env) {
  switch (f) {
    case Format::Single: return active::StoreSingle(v, env);
    case Format::Double: return active::StoreDouble(v, env);
    case Format::Int16: return active::StoreInteger(v, 2, env);
    case Format::Int32: return active::StoreInteger(v, 4, env);
    case Format::Int64: return active::StoreInteger(v, 8, env);
    case Format::Bcd: return active::StoreBcd(v, env);
    case Format::Extended: return {v.mantissa, v.signExp, 0};
  }
  return {};
}

void WriteFormat(Cpu& m, Mem at, Format f, const Stored& v) {
  switch (f) {
    case Format::Single:
    case Format::Int32: WriteMemory<DwordWidth>(m, at.selector, at.offset, static_cast<uint32_t>(v.bits)); return;
    case Format::Int16: WriteMemory<WordWidth>(m, at.selector, at.offset, static_cast<uint32_t>(v.bits)); return;
    case Format::Double:
    case Format::Int64: WriteQword(m, at.selector, at.offset, v.bits); return;
    case Format::Bcd:
    case Format::Extended: WriteExtended(m, at.selector, at.offset, {v.bits, v.high}); return;
  }
}

void StoreTop(Cpu& m, Mem at, Format f, bool pop) {
  FpuState& s = State(m);
  if (s.Empty(0)) {
    if (!StackUnderflow(m)) return;
    WriteFormat(m, at, f, IndefiniteIn(f));
  } else {
    const Stored v = Convert(f, s.St(0), EnvOf(s));
    if (f == Format::Extended) {
      SetC1(s, false);
    } else if (Signal(m, v.flags) || (v.flags & ~s.control & (OE | UE))) {
      return;
    }
    WriteFormat(m, at, f, v);
  }
  if (pop) Pop(s);
}

// FST ST(i) and FSTP ST(i).
void StoreToRegister(Cpu& m, int i, bool pop) {
  FpuState& s = State(m);
  if (s.Empty(0)) {
    if (!StackUnderflow(m)) return;
    SetSt(s, i, Indefinite);
  } else {
    SetC1(s, false);
    SetSt(s, i, s.St(0));
  }
  if (pop) Pop(s);
}

void Exchange(Cpu& m, int i) {
  FpuState& s = State(m);
  if (s.Empty(0) || s.Empty(i)) {
    if (!StackUnderflow(m)) return;
    if (s.Empty(0)) SetSt(s, 0, Indefinite);
    if (s.Empty(i)) SetSt(s, i, Indefinite);
  } else {
    SetC1(s, false);
  }
  const Float80 top = s.St(0);
  SetSt(s, 0, s.St(i));
  SetSt(s, i, top);
}

void ChangeSign(Cpu& m, uint16_t clear, uint16_t flip) {
  FpuState& s = State(m);
  if (s.Empty(0)) {
    if (StackUnderflow(m)) SetSt(s, 0, Indefinite);
    return;
  }
  SetC1(s, false);
  Float80 v = s.St(0);
  v.signExp = static_cast<uint16_t>((v.signExp & ~clear) ^ flip);
  SetSt(s, 0, v);
}

// FXAM: the class of ST(0) in C3, C2, C0 and its sign in C1.
void Examine(Cpu& m) {
  FpuState& s = State(m);
  const Float80& v = s.St(0);
  uint16_t c = v.Negative() ? C1 : 0;
  if (s.Empty(0)) {
    c |= C3 | C0;
  } else {
    switch (KindOf(v)) {
      case Kind::Unsupported: break;
      case Kind::QuietNaN:
      case Kind::SignalingNaN: c |= C0; break;
      case Kind::Normal: c |= C2; break;
      case Kind::Infinity: c |= C2 | C0; break;
      case Kind::Zero: c |= C3; break;
      case Kind::Denormal: c |= C3 | C2; break;
    }
  }
  s.status = static_cast<uint16_t>((s.status & ~ConditionBits) | c);
}

// FCMOVcc: ST(0) = ST(i) when the condition holds.
void ConditionalMove(Cpu& m, int i, bool condition) {
  FpuState& s = State(m);
  if (s.Empty(0) || s.Empty(i)) {
    if (!StackUnderflow(m)) return;
    if (condition) SetSt(s, 0, s.Empty(i) ? Indefinite : s.St(i));
    else if (s.Empty(0)) SetSt(s, 0, Indefinite);
    return;
  }
  SetC1(s, false);
  if (condition) SetSt(s, 0, s.St(i));
}

bool FcmovCondition(const Cpu& m, int which) {
  const uint32_t f = m.EFLAGS;
  switch (which) {
    case 0: return (f & zavik::CF) != 0;                 // B
    case 1: return (f & zavik::ZF) != 0;                 // E
    case 2: return (f & (zavik::CF | zavik::ZF)) != 0;   // BE
    default: return (f & zavik::PF) != 0;                // U
  }
}

void StepTop(Cpu& m, int by) {
  FpuState& s = State(m);
  s.SetTop(s.Top() + by);
  SetC1(s, false);
}

// FNCLEX: the exception flags, SF, ES and B cleared.
void ClearExceptions(FpuState& s) { s.status &= static_cast<uint16_t>(~(ExceptionBits | SF | ES | Busy)); }

// ---- the memory operand and the values it holds ----

Outcome ReadSingle(Cpu& m, Mem at) {
  return active::LoadSingle(ReadMemory<DwordWidth>(m, at.selector, at.offset), EnvOf(State(m)));
}
Outcome ReadDouble(Cpu& m, Mem at) {
  return active::LoadDouble(ReadQword(m, at.selector, at.offset), EnvOf(State(m)));
}
// An exact conversion: no flags, C0, C2 and C3 as they were (C1 is cleared by the load).
Outcome Exact(const Cpu& m, const Float80& v) { return {v, static_cast<uint16_t>(m.Fpu.status & (C0 | C2 | C3))}; }

Outcome ReadInt16(Cpu& m, Mem at) {
  return Exact(m, FromInteger(static_cast<int16_t>(ReadMemory<WordWidth>(m, at.selector, at.offset))));
}
Outcome ReadInt32(Cpu& m, Mem at) {
  return Exact(m, FromInteger(static_cast<int32_t>(ReadMemory<DwordWidth>(m, at.selector, at.offset))));
}
Outcome ReadInt64(Cpu& m, Mem at) {
  return Exact(m, FromInteger(static_cast<int64_t>(ReadQword(m, at.selector, at.offset))));
}

// The common start of every escape: the operand decoded, EIP past the instruction, a
// pending exception looked for (except by the FN control forms, `waits` false).
struct Decoded {
  OperandRef op;
  Mem at;
  uint32_t next;
};

Decoded Begin(Cpu& m, uint32_t eip) {
  const OperandRef op = DecodeModRM(m, 1, WideFlag);
  Decoded d{op, {op.IsRegister ? 0 : OperandSelector(m, op), op.Ea}, LeaveAt(m, eip + op.Length)};
  return d;
}

// Notes the instruction and its operand for FSTENV (a control instruction notes nothing).
void Note(Cpu& m, const Decoded& d) {
  NoteInstruction(m);
  if (!d.op.IsRegister) NoteOperand(m, d.at.selector, d.at.offset);
}

// The reg field's arithmetic on ST(0) and a memory operand; 2 and 3 compare.
void MemoryArithmetic(Cpu& m, int reg, MemoryOperand x) {
  if (reg == 2 || reg == 3) {
    CompareToMemory(m, x, reg == 3 ? 1 : 0);
    return;
  }
  ArithmeticMemory(m, Into0[reg], x);
}

MemoryOperand Operand(Cpu& m, Mem at, MemoryOperand::Format f) {
  switch (f) {
    case MemoryOperand::Double: return {f, ReadQword(m, at.selector, at.offset)};
    case MemoryOperand::Int16: return {f, ReadMemory<WordWidth>(m, at.selector, at.offset)};
    default: return {f, ReadMemory<DwordWidth>(m, at.selector, at.offset)};
  }
}

}  // namespace

uint32_t EscapeD8(Cpu& m, uint32_t eip) {
  const Decoded d = Begin(m, eip);
  if (Blocked(m)) return m.EIP;
  Note(m, d);
  const int reg = d.op.Reg;
  if (!d.op.IsRegister) {
    MemoryArithmetic(m, reg, Operand(m, d.at, MemoryOperand::Single));
    return d.next;
  }
  const int i = static_cast<int>(d.op.Ea);
  if (reg == 2 || reg == 3) {
    FpuState& s = State(m);
    CompareTo(m, s.Empty(0) || s.Empty(i), s.St(i), Ordering::Signaling, reg == 3 ? 1 : 0);
  } else {
    ArithmeticRegisters(m, Into0[reg], 0, i, false);
  }
  return d.next;
}

namespace {

// D9 with a register operand: FLD, FXCH, FNOP and the one-byte group D9 E0-FF.
uint32_t D9Register(Cpu& m, const Decoded& d) {
  const uint8_t modrm = m.InstrBytes[1];
  const int i = modrm & 7;
  FpuState& s = State(m);
  switch (modrm >> 3) {
    case 0x18: {  // FLD ST(i)
      if (s.Empty(i)) {
        if (StackUnderflow(m)) PushChecked(m, Indefinite);
      } else {
        LoadExact(m, s.St(i));
      }
      return d.next;
    }
    case 0x19: Exchange(m, i); return d.next;
    default: break;
  }
  switch (modrm) {
    case 0xD0: return d.next;  // FNOP
    case 0xE0: ChangeSign(m, 0, 0x8000); return d.next;
    case 0xE1: ChangeSign(m, 0x8000, 0); return d.next;
    case 0xE4: CompareTo(m, s.Empty(0), PositiveZero, Ordering::Signaling, 0); return d.next;
    case 0xE5: Examine(m); return d.next;
    case 0xE8: LoadConstant(m, Constant::One); return d.next;
    case 0xE9: LoadConstant(m, Constant::L2T); return d.next;
    case 0xEA: LoadConstant(m, Constant::L2E); return d.next;
    case 0xEB: LoadConstant(m, Constant::Pi); return d.next;
    case 0xEC: LoadConstant(m, Constant::Lg2); return d.next;
    case 0xED: LoadConstant(m, Constant::Ln2); return d.next;
    case 0xEE: LoadConstant(m, Constant::Zero); return d.next;
    case 0xF0: OnTop(m, Unary::Exp2m1); return d.next;
    case 0xF1: OnTopTwo(m, Binary::Yl2x); return d.next;
    case 0xF2: OnTopSplit(m, Split::Tan); return d.next;
    case 0xF3: OnTopTwo(m, Binary::Atan); return d.next;
    case 0xF4: OnTopSplit(m, Split::Extract); return d.next;
    case 0xF5: OnTopTwo(m, Binary::Prem1); return d.next;
    case 0xF6: StepTop(m, -1); return d.next;
    case 0xF7: StepTop(m, 1); return d.next;
    case 0xF8: OnTopTwo(m, Binary::Prem); return d.next;
    case 0xF9: OnTopTwo(m, Binary::Yl2xp1); return d.next;
    case 0xFA: OnTop(m, Unary::Sqrt); return d.next;
    case 0xFB: OnTopSplit(m, Split::SinCos); return d.next;
    case 0xFC: OnTop(m, Unary::Round); return d.next;
    case 0xFD: OnTopTwo(m, Binary::Scale); return d.next;
    case 0xFE: OnTop(m, Unary::Sin); return d.next;
    case 0xFF: OnTop(m, Unary::Cos); return d.next;
    default: return i386::InvalidOpcode(m, d.next);
  }
}

}  // namespace

uint32_t EscapeD9(Cpu& m, uint32_t eip) {
  const Decoded d = Begin(m, eip);
  FpuState& s = State(m);
  if (d.op.IsRegister) {
    if (Blocked(m)) return m.EIP;
    Note(m, d);
    return D9Register(m, d);
  }
  switch (d.op.Reg) {
    case 4: LoadEnvironment(m, d.at.selector, d.at.offset); return d.next;
    case 5:  // FLDCW
      if (Blocked(m)) return m.EIP;
      s.control = static_cast<uint16_t>((ReadMemory<WordWidth>(m, d.at.selector, d.at.offset) & 0x1F3F) | 0x0040);
      Resummarize(s);
      return d.next;
    case 6:  // FNSTENV: then every exception masked
      StoreEnvironment(m, d.at.selector, d.at.offset);
      s.control |= ExceptionMasks;
      return d.next;
    case 7: WriteMemory<WordWidth>(m, d.at.selector, d.at.offset, s.control); return d.next;  // FNSTCW
    default: break;
  }
  if (Blocked(m)) return m.EIP;
  switch (d.op.Reg) {
    case 0: Note(m, d); LoadConverted(m, ReadSingle(m, d.at)); return d.next;
    case 2: Note(m, d); StoreTop(m, d.at, Format::Single, false); return d.next;
    case 3: Note(m, d); StoreTop(m, d.at, Format::Single, true); return d.next;
    default: return i386::InvalidOpcode(m, d.next);
  }
}

uint32_t EscapeDA(Cpu& m, uint32_t eip) {
  const Decoded d = Begin(m, eip);
  if (Blocked(m)) return m.EIP;
  if (!d.op.IsRegister) {
    Note(m, d);
    MemoryArithmetic(m, d.op.Reg, Operand(m, d.at, MemoryOperand::Int32));
    return d.next;
  }
  const uint8_t modrm = m.InstrBytes[1];
  if (modrm == 0xE9) {  // FUCOMPP
    Note(m, d);
    FpuState& s = State(m);
    CompareTo(m, s.Empty(0) || s.Empty(1), s.St(1), Ordering::Quiet, 2);
    return d.next;
  }
  if (modrm >= 0xE0) return i386::InvalidOpcode(m, d.next);
  Note(m, d);
  ConditionalMove(m, modrm & 7, FcmovCondition(m, d.op.Reg));
  return d.next;
}

uint32_t EscapeDB(Cpu& m, uint32_t eip) {
  const Decoded d = Begin(m, eip);
  FpuState& s = State(m);
  if (d.op.IsRegister) {
    const uint8_t modrm = m.InstrBytes[1];
    if (modrm == 0xE2) {  // FNCLEX
      ClearExceptions(s);
      return d.next;
    }
    if (modrm == 0xE3) {  // FNINIT
      s.Reset();
      return d.next;
    }
    if (Blocked(m)) return m.EIP;
    const int i = modrm & 7;
    if (modrm < 0xE0) {
      Note(m, d);
      ConditionalMove(m, i, !FcmovCondition(m, d.op.Reg));
      return d.next;
    }
    if (modrm == 0xE0 || modrm == 0xE1 || modrm == 0xE4) return d.next;  // FENI, FDISI, FSETPM: nothing on a 387
    if (modrm >= 0xE8 && modrm < 0xF8) {
      Note(m, d);
      CompareIntoFlags(m, i, modrm < 0xF0 ? Ordering::Quiet : Ordering::Signaling, false);
      return d.next;
    }
    return i386::InvalidOpcode(m, d.next);
  }
  if (Blocked(m)) return m.EIP;
  switch (d.op.Reg) {
    case 0: Note(m, d); LoadConverted(m, ReadInt32(m, d.at)); return d.next;
    case 2: Note(m, d); StoreTop(m, d.at, Format::Int32, false); return d.next;
    case 3: Note(m, d); StoreTop(m, d.at, Format::Int32, true); return d.next;
    case 5: Note(m, d); LoadExact(m, ReadExtended(m, d.at.selector, d.at.offset)); return d.next;
    case 7: Note(m, d); StoreTop(m, d.at, Format::Extended, true); return d.next;
    default: return i386::InvalidOpcode(m, d.next);
  }
}

uint32_t EscapeDC(Cpu& m, uint32_t eip) {
  const Decoded d = Begin(m, eip);
  if (Blocked(m)) return m.EIP;
  const int reg = d.op.Reg;
  if (!d.op.IsRegister) {
    Note(m, d);
    MemoryArithmetic(m, reg, Operand(m, d.at, MemoryOperand::Double));
    return d.next;
  }
  if (reg == 2 || reg == 3) return i386::InvalidOpcode(m, d.next);
  Note(m, d);
  ArithmeticRegisters(m, IntoI[reg], static_cast<int>(d.op.Ea), 0, false);
  return d.next;
}

uint32_t EscapeDD(Cpu& m, uint32_t eip) {
  const Decoded d = Begin(m, eip);
  FpuState& s = State(m);
  if (!d.op.IsRegister) {
    switch (d.op.Reg) {
      case 4: RestoreState(m, d.at.selector, d.at.offset); return d.next;
      case 6: SaveState(m, d.at.selector, d.at.offset); return d.next;
      case 7: WriteMemory<WordWidth>(m, d.at.selector, d.at.offset, s.status); return d.next;  // FNSTSW m16
      default: break;
    }
    if (Blocked(m)) return m.EIP;
    switch (d.op.Reg) {
      case 0: Note(m, d); LoadConverted(m, ReadDouble(m, d.at)); return d.next;
      case 2: Note(m, d); StoreTop(m, d.at, Format::Double, false); return d.next;
      case 3: Note(m, d); StoreTop(m, d.at, Format::Double, true); return d.next;
      default: return i386::InvalidOpcode(m, d.next);
    }
  }
  if (Blocked(m)) return m.EIP;
  const int i = static_cast<int>(d.op.Ea);
  switch (d.op.Reg) {
    case 0: Note(m, d); s.SetTag(s.Physical(i), TagEmpty); return d.next;  // FFREE
    case 2: Note(m, d); StoreToRegister(m, i, false); return d.next;
    case 3: Note(m, d); StoreToRegister(m, i, true); return d.next;
    case 4:
    case 5:
      Note(m, d);
      CompareTo(m, s.Empty(0) || s.Empty(i), s.St(i), Ordering::Quiet, d.op.Reg == 5 ? 1 : 0);
      return d.next;
    default: return i386::InvalidOpcode(m, d.next);
  }
}

uint32_t EscapeDE(Cpu& m, uint32_t eip) {
  const Decoded d = Begin(m, eip);
  if (Blocked(m)) return m.EIP;
  const int reg = d.op.Reg;
  if (!d.op.IsRegister) {
    Note(m, d);
    MemoryArithmetic(m, reg, Operand(m, d.at, MemoryOperand::Int16));
    return d.next;
  }
  if (m.InstrBytes[1] == 0xD9) {  // FCOMPP
    Note(m, d);
    FpuState& s = State(m);
    CompareTo(m, s.Empty(0) || s.Empty(1), s.St(1), Ordering::Signaling, 2);
    return d.next;
  }
  if (reg == 2 || reg == 3) return i386::InvalidOpcode(m, d.next);
  Note(m, d);
  ArithmeticRegisters(m, IntoI[reg], static_cast<int>(d.op.Ea), 0, true);
  return d.next;
}

uint32_t EscapeDF(Cpu& m, uint32_t eip) {
  const Decoded d = Begin(m, eip);
  FpuState& s = State(m);
  if (d.op.IsRegister) {
    const uint8_t modrm = m.InstrBytes[1];
    if (modrm == 0xE0) {  // FNSTSW AX
      SetReg32(m, EAX, (Reg32(m, EAX) & 0xFFFF0000u) | s.status);
      return d.next;
    }
    if (Blocked(m)) return m.EIP;
    if (modrm >= 0xE8 && modrm < 0xF8) {
      Note(m, d);
      CompareIntoFlags(m, modrm & 7, modrm < 0xF0 ? Ordering::Quiet : Ordering::Signaling, true);
      return d.next;
    }
    return i386::InvalidOpcode(m, d.next);
  }
  if (Blocked(m)) return m.EIP;
  Note(m, d);
  switch (d.op.Reg) {
    case 0: LoadConverted(m, ReadInt16(m, d.at)); return d.next;
    case 2: StoreTop(m, d.at, Format::Int16, false); return d.next;
    case 3: StoreTop(m, d.at, Format::Int16, true); return d.next;
    case 4: {
      const Float80 raw = ReadExtended(m, d.at.selector, d.at.offset);
      LoadConverted(m, Exact(m, FromBcd(raw.mantissa, raw.signExp)));
      return d.next;
    }
    case 5: LoadConverted(m, ReadInt64(m, d.at)); return d.next;
    case 6: StoreTop(m, d.at, Format::Bcd, true); return d.next;
    case 7: StoreTop(m, d.at, Format::Int64, true); return d.next;
    default: return i386::InvalidOpcode(m, d.next);
  }
}

uint32_t Wait(Cpu& m, uint32_t eip) {
  LeaveAt(m, eip);
  if (Blocked(m)) return m.EIP;
  return eip;
}

InstructionHandler EscapeHandler(uint8_t opcode) {
  switch (opcode) {
    case 0x9B: return Wait;
    case 0xD8: return EscapeD8;
    case 0xD9: return EscapeD9;
    case 0xDA: return EscapeDA;
    case 0xDB: return EscapeDB;
    case 0xDC: return EscapeDC;
    case 0xDD: return EscapeDD;
    case 0xDE: return EscapeDE;
    case 0xDF: return EscapeDF;
    default: return nullptr;
  }
}

}  // namespace zavik::fpu
