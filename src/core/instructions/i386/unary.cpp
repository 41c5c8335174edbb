// The 80386 profile's single-operand groups 0xF6/0xF7 (TEST, NOT, NEG, MUL, IMUL, DIV,
// IDIV) and 0xFE/0xFF (INC, DEC, and the calls, jumps and push that share the group), and
// the two- and three-operand IMUL, at every width.
#include <limits>

#include "core/hex.h"
#include "core/instructions/i386/i386.h"

namespace zavik::i386 {

namespace {

// The flags of a multiply: CF and OF when the product does not fit its low half (`lost`);
// SF, ZF and PF from the low half, AF cleared.
template <int W>
void MultiplyFlags(Machine& m, uint32_t low, bool lost) {
  SetFlags(m, SixFlags, FlagIf(lost, CF | OF) | ResultFlags<W>(low));
}

// The accumulator's high and low halves at width W: AH:AL, DX:AX or EDX:EAX.
template <int W>
void StoreProduct(Cpu& m, uint64_t product) {
  if constexpr (W == ByteWidth) {
    WriteRegister<WordWidth>(m, EAX, static_cast<uint32_t>(product));
  } else {
    WriteRegister<W>(m, EAX, static_cast<uint32_t>(product));
    WriteRegister<W>(m, EDX, static_cast<uint32_t>(product >> Bits<W>));
  }
}

template <int W>
uint64_t Dividend(const Cpu& m) {
  if constexpr (W == ByteWidth) return ReadRegister<WordWidth>(m, EAX);
  return (uint64_t{ReadRegister<W>(m, EDX)} << Bits<W>) | ReadRegister<W>(m, EAX);
}

// The divide error: a zero divisor or a quotient that does not fit. No register changes;
// the run stops with EIP at the instruction, as the 80386 reports it.
void DivideError(Cpu& m) {
  const uint32_t at = InstructionAddress(m);
  m.Trace("Divide error at " + Hex(at, 8));
  m.RequestStop(StopCause::Fault);
  LeaveAt(m, at);
}

template <int W>
void Multiply(Cpu& m, uint32_t s) {
  const uint64_t product = uint64_t{ReadRegister<W>(m, EAX)} * s;
  StoreProduct<W>(m, product);
  MultiplyFlags<W>(m, static_cast<uint32_t>(product) & Mask<W>, (product >> Bits<W>) != 0);
}

template <int W>
void SignedMultiply(Cpu& m, uint32_t s) {
  const int64_t product = int64_t{static_cast<int32_t>(SignExtend<W>(ReadRegister<W>(m, EAX)))} *
                          static_cast<int32_t>(SignExtend<W>(s));
  const auto low = static_cast<uint32_t>(product) & Mask<W>;
  StoreProduct<W>(m, static_cast<uint64_t>(product));
  MultiplyFlags<W>(m, low, static_cast<int64_t>(static_cast<int32_t>(SignExtend<W>(low))) != product);
}

template <int W>
void Divide(Cpu& m, uint32_t s) {
  const uint64_t dividend = Dividend<W>(m);
  if (s == 0 || dividend / s > Mask<W>) return DivideError(m);
  const uint64_t q = dividend / s;
  const uint64_t r = dividend % s;
  if constexpr (W == ByteWidth) {
    WriteRegister<WordWidth>(m, EAX, static_cast<uint32_t>((r << 8) | q));
  } else {
    WriteRegister<W>(m, EAX, static_cast<uint32_t>(q));
    WriteRegister<W>(m, EDX, static_cast<uint32_t>(r));
  }
}

template <int W>
void SignedDivide(Cpu& m, uint32_t s) {
  const uint64_t raw = Dividend<W>(m);
  // The dividend of twice the width, sign-extended.
  int64_t dividend = 0;
  if constexpr (W == DwordWidth) {
    dividend = static_cast<int64_t>(raw);
  } else if constexpr (W == WordWidth) {
    dividend = static_cast<int32_t>(static_cast<uint32_t>(raw));
  } else {
    dividend = static_cast<int16_t>(static_cast<uint16_t>(raw));
  }
  const int64_t divisor = static_cast<int32_t>(SignExtend<W>(s));
  if (divisor == 0) return DivideError(m);
  if (dividend == std::numeric_limits<int64_t>::min() && divisor == -1) return DivideError(m);
  const int64_t q = dividend / divisor;
  const int64_t r = dividend % divisor;
  constexpr int64_t highest = (int64_t{1} << (Bits<W> - 1)) - 1;
  if (q > highest || q < -highest - 1) return DivideError(m);
  if constexpr (W == ByteWidth) {
    WriteRegister<WordWidth>(m, EAX, ((static_cast<uint32_t>(r) & 0xFF) << 8) | (static_cast<uint32_t>(q) & 0xFF));
  } else {
    WriteRegister<W>(m, EAX, static_cast<uint32_t>(q));
    WriteRegister<W>(m, EDX, static_cast<uint32_t>(r));
  }
}

}  // namespace

uint32_t UnaryGroup(Cpu& m, uint32_t eip) {
  const OperandRef op = DecodeModRM(m, 1, m.InstrBytes[0] & 1);
  return WithWidth(op.Width, [&]<int W>() {
    if (op.Reg <= 1) {  // TEST r/m, imm (/1 as /0)
      const uint32_t next = LeaveAt(m, eip + op.Length + W);
      Logic<W>(m, ReadRm<W>(m, op) & Immediate<W>(m, 1 + op.Length));
      return next;
    }
    LeaveAt(m, eip + op.Length);
    const uint32_t d = ReadRm<W>(m, op);
    switch (op.Reg) {
      case 2: WriteRm<W>(m, op, ~d); break;
      case 3: WriteRm<W>(m, op, Sub<W>(m, 0, d)); break;
      case 4: Multiply<W>(m, d); break;
      case 5: SignedMultiply<W>(m, d); break;
      case 6: Divide<W>(m, d); break;
      default: SignedDivide<W>(m, d); break;
    }
    return m.EIP;  // next, or the instruction itself after a divide error
  });
}

// 0xFE: /0 INC and /1 DEC of a byte. 0xFF: INC, DEC, CALL near, CALL far, JMP near, JMP
// far and PUSH of the operand; /7 (and 0xFE /2 to /7) is refused.
uint32_t IncDecGroup(Cpu& m, uint32_t eip) {
  const uint8_t opcode = m.InstrBytes[0];
  const OperandRef op = DecodeModRM(m, 1, opcode & 1);
  if (op.Reg == 7 || (opcode == 0xFE && op.Reg > 1)) return InvalidOpcode(m, eip + op.Length);
  const uint32_t next = LeaveAt(m, eip + op.Length);
  return WithWidth(op.Width, [&]<int W>() -> uint32_t {
    switch (op.Reg) {
      case 0:
      case 1: {
        const uint32_t carry = m.EFLAGS & CF;
        const uint32_t d = ReadRm<W>(m, op);
        const uint32_t r = op.Reg == 0 ? Add<W>(m, d, 1) : Sub<W>(m, d, 1);
        SetFlags(m, CF, carry);
        WriteRm<W>(m, op, r);
        return next;
      }
      case 2: {
        const uint32_t target = Target(m, ReadRm<W>(m, op));
        Push<W>(m, next);
        return LeaveAt(m, target);
      }
      case 3:
        if (op.IsRegister) return InvalidOpcode(m, next);
        CallFarRm(m, op);
        return m.EIP;
      case 4: return LeaveAt(m, Target(m, ReadRm<W>(m, op)));
      case 5: return JmpFarRm(m, next);
      default:
        Push<W>(m, ReadRm<W>(m, op));
        return next;
    }
  });
}

// IMUL r, r/m, imm (0x69: the operand's width, 0x6B: imm8 sign-extended).
uint32_t ImulImmediate(Cpu& m, uint32_t eip) {
  const OperandRef op = DecodeModRM(m, 1, WideFlag | RegIsDest);
  return WithWidth(op.Width, [&]<int W>() {
    const bool byteImmediate = m.InstrBytes[0] == 0x6B;
    const int at = 1 + op.Length;
    const uint32_t imm = byteImmediate ? SignExtend<ByteWidth>(InstrByte(m, at)) : Immediate<W>(m, at);
    const uint32_t next = LeaveAt(m, eip + op.Length + (byteImmediate ? 1 : W));
    const int64_t product = int64_t{static_cast<int32_t>(SignExtend<W>(ReadRm<W>(m, op)))} *
                            static_cast<int32_t>(SignExtend<W>(imm));
    const auto low = static_cast<uint32_t>(product) & Mask<W>;
    WriteRegister<W>(m, op.Reg, low);
    MultiplyFlags<W>(m, low, static_cast<int64_t>(static_cast<int32_t>(SignExtend<W>(low))) != product);
    return next;
  });
}

uint32_t ImulRm(Cpu& m, uint32_t eip) {
  const OperandRef op = DecodeModRM(m, 2, WideFlag | RegIsDest);
  const uint32_t next = LeaveAt(m, eip + op.Length);
  WithWidth(op.Width, [&]<int W>() {
    const int64_t product = int64_t{static_cast<int32_t>(SignExtend<W>(ReadRegister<W>(m, op.Reg)))} *
                            static_cast<int32_t>(SignExtend<W>(ReadRm<W>(m, op)));
    const auto low = static_cast<uint32_t>(product) & Mask<W>;
    WriteRegister<W>(m, op.Reg, low);
    MultiplyFlags<W>(m, low, static_cast<int64_t>(static_cast<int32_t>(SignExtend<W>(low))) != product);
  });
  return next;
}

}  // namespace zavik::i386
