// The single-operand groups 0xF6/0xF7 (TEST, NOT, NEG, MUL, DIV, IDIV) and 0xFE/0xFF (INC,
// DEC, and the calls, jumps and push that share the group), and the signed multiplies.
#include <limits>

#include "core/alu.h"
#include "core/instructions/instructions.h"
#include "core/unsupported.h"

namespace zavik {

namespace {

// IDIV: the divisor is d and the dividend EAX alone, so EDX must be 0 or -1.
void SignedDivide(Cpu& m, uint32_t divisor) {
  if (m.InstrBytes[0] == 0xF6) Unsupported(m, "byte IDIV");
  if (m.Regs[EDX] != 0 && m.Regs[EDX] != -1) Unsupported(m, "IDIV with EDX neither 0 nor -1");
  const auto d = static_cast<int32_t>(divisor);
  const int32_t a = m.Regs[EAX];
  if (d == 0) {
    m.Trace("IDIV: Oprand is 0.", false);
    m.RequestStop(StopCause::Fault);
    return;
  }
  if (a == std::numeric_limits<int32_t>::min() && d == -1) return DivideOverflow(m);
  m.Regs[EDX] = a % d;
  m.Regs[EAX] = a / d;
}

// The immediate of TEST r/m, imm: a byte for 0xF6, a doubleword for 0xF7.
uint32_t TestImmediate(const Machine& m, const OperandRef& op) {
  const int at = 1 + op.Length;
  return op.Width == ByteWidth ? InstrByte(m, at) : InstrDword(m, at);
}

// Its length in bytes.
uint32_t TestImmediateLength(const OperandRef& op) { return op.Width == ByteWidth ? 1 : 4; }

}  // namespace

template <int A>
uint32_t UnaryGroup(Cpu& m, uint32_t eip) {
  const uint8_t opcode = m.InstrBytes[0];
  if (A == AnyForm && m.OpSizePrefix)
    UnsupportedWithBox(m, "F6-F7(GroupC):TEST/NOT/NEG/MUL/IMUL/DIV/IDIV reg/mem16",
                       "the 0xF6/0xF7 group with a 16-bit operand");
  const OperandRef op = DecodeOperand<A>(m, 1, opcode & 1);
  uint32_t next = LeaveAt(m, eip + op.Length);
  const uint32_t d = ReadRm(m, op);
  uint32_t r = d;
  switch (op.Reg) {
    case 0:
    case 1:
      next = LeaveAt(m, next + TestImmediateLength(op));
      LogicFlags(m, d & TestImmediate(m, op));
      break;
    case 2: r = ~d; break;
    case 3: r = 0 - d; break;
    case 4: AluMul(m, d, opcode & 1); break;
    case 5: UnsupportedWithBox(m, "5", "IMUL of the accumulator");
    case 6: AluDiv(m, d, opcode & 1); break;
    default: SignedDivide(m, d); break;
  }
  if (r != d) WriteRm(m, op, r);
  return next;
}

ZAVIK_ADDRESS_FORMS(UnaryGroup)

template <int A>
uint32_t IncDecGroup(Cpu& m, uint32_t eip) {
  const uint8_t opcode = m.InstrBytes[0];
  const OperandRef op = DecodeOperand<A>(m, 1, opcode & 1);
  const uint32_t next = LeaveAt(m, eip + op.Length);
  const uint32_t d = ReadRm(m, op);
  switch (op.Reg) {
    case 0: {
      const uint32_t carry = m.EFLAGS & CF;
      uint32_t r = d;
      AluAdd(m, r, 1);
      m.EFLAGS = (m.EFLAGS & ~CF) | carry;
      if (r != d) WriteRm(m, op, r);
      break;
    }
    case 1: {
      const uint32_t r = AluDec(m, d, opcode & 1);
      if (r != d) WriteRm(m, op, r);
      break;
    }
    case 2: CallRm(m, d); return d;
    case 3: CallFarRm(m, op); return m.EIP;  // a far call or a system call: where it leads
    case 4: return LeaveAt(m, d);
    case 5: return JmpFarRm(m, next);
    case 6: PushRm(m, d); break;
    default: return CompressedImageStop(m, next);
  }
  return next;
}

ZAVIK_ADDRESS_FORMS(IncDecGroup)

// The product reduced to its low 32 bits; CF and OF cleared.
uint32_t ImulImmediate(Cpu& m, uint32_t eip) {
  const OperandRef op = DecodeModRM(m, 1, WideFlag | RegIsDest);
  const int at = 1 + op.Length;
  uint32_t imm;
  int size = 1;
  if (m.InstrBytes[0] == 0x6B) {
    imm = InstrSignedByte(m, at);
  } else if (m.OpSizePrefix) {
    imm = InstrWord(m, at);
    size = 2;
  } else {
    imm = InstrDword(m, at);
    size = 4;
  }
  const uint32_t next = LeaveAt(m, eip + op.Length + size);
  const OperandValues v = ReadOperands(m, op);
  WriteOperand(m, op, v.source * imm);
  m.EFLAGS &= ~(CF | OF);
  return next;
}

// Flags unchanged.
uint32_t ImulRm(Cpu& m, uint32_t eip) {
  const OperandRef op = DecodeModRM(m, 2, WideFlag | RegIsDest);
  const uint32_t next = LeaveAt(m, eip + op.Length);
  const OperandValues v = ReadOperands(m, op);
  WriteOperand(m, op, v.dest * v.source);
  return next;
}

}  // namespace zavik
