// Data movement: moves between registers, memory, immediates and segment registers, the
// exchanges, the extending moves and the accumulator extensions. None changes EFLAGS.
#include "core/instructions/instructions.h"
#include "core/unsupported.h"

namespace zavik {

namespace {

// 0x8C and 0x8E name a segment register in the reg field; 6 and 7 name none.
void CheckSegmentRegister(Cpu& m, const OperandRef& op) {
  if (op.Reg > GS) Unsupported(m, "segment register number " + std::to_string(op.Reg));
}

// A move between plain operands; false sends the instruction to the general path.
template <int W>
ZAVIK_HOT bool MovRmFast(Cpu& m, const OperandRef& op) {
  uint8_t* reg = RegisterBytes<W>(m, op.Reg);
  if (op.Flags & RegIsDest) {
    if (W == WordWidth && op.IsRegister) return false;
    const uint8_t* source = ReadableRm<W>(m, op);
    if (!source) return false;
    Store<W>(reg, Load<W>(source));
  } else {
    uint8_t* dest = WritableRm<W>(m, op);
    if (!dest) return false;
    Store<W>(dest, Load<W>(reg));
  }
  return true;
}

// The moves always store, even an unchanged value, so a move into a protected location
// always faults.
[[gnu::noinline]] uint32_t MovRmGeneral(Cpu& m, uint32_t eip) {
  const OperandRef op = DecodeModRM(m, 1, m.InstrBytes[0]);
  const uint32_t next = LeaveAt(m, eip + op.Length);
  WithWidth(op.Width, [&m, op]<int W>() ZAVIK_HOT_LAMBDA { WriteOperand<W>(m, op, ReadOperands<W>(m, op).source); });
  return next;
}

// The immediate of width W at InstrBytes[at].
template <int W>
ZAVIK_HOT uint32_t ImmediateAt(const Machine& m, int at) {
  if constexpr (W == ByteWidth) return InstrByte(m, at);
  if constexpr (W == WordWidth) return InstrWord(m, at);
  if constexpr (W == DwordWidth) return InstrDword(m, at);
}

}  // namespace

// Form is the opcode's low two bits: bit 0 wide (a doubleword; a word under 0x66, which
// takes the general path), bit 1 the register is the destination.
template <int Form, int A>
uint32_t MovRm(Cpu& m, uint32_t eip) {
  constexpr int W = (Form & WideFlag) ? DwordWidth : ByteWidth;
  if (A == AnyForm && (Form & WideFlag) && m.OpSizePrefix) return MovRmGeneral(m, eip);
  uint32_t next = 0;
  const bool done = WithModRM<A>(m, 1, Form, [&m, &next, eip](const OperandRef op) ZAVIK_HOT_LAMBDA {
    if (!MovRmFast<W>(m, op)) return false;
    next = eip + op.Length;
    return true;
  });
  return done ? LeaveAt(m, next) : MovRmGeneral(m, eip);
}

ZAVIK_ADDRESS_FORMS(MovRm, 0)
ZAVIK_ADDRESS_FORMS(MovRm, 1)
ZAVIK_ADDRESS_FORMS(MovRm, 2)
ZAVIK_ADDRESS_FORMS(MovRm, 3)

uint32_t MovFromSegment(Cpu& m, uint32_t eip) {
  const OperandRef op = DecodeModRM(m, 1, WideFlag);
  const uint32_t next = LeaveAt(m, eip + op.Length);
  CheckSegmentRegister(m, op);
  WriteOperand(m, op, static_cast<uint32_t>(m.SegRegs[op.Reg]));
  return next;
}

template <int A>
uint32_t Lea(Cpu& m, uint32_t eip) {
  return WithModRM<A>(m, 1, WideFlag | RegIsDest, [&m, eip](const OperandRef op) ZAVIK_HOT_LAMBDA {
    WriteRegister(m, op.Reg, op.Width, op.Ea);
    return LeaveAt(m, eip + op.Length);
  });
}

ZAVIK_ADDRESS_FORMS(Lea)

// The selector is stored whole, all 32 bits of the value read.
uint32_t MovToSegment(Cpu& m, uint32_t eip) {
  const OperandRef op = DecodeModRM(m, 1, WideFlag | RegIsDest);
  const uint32_t next = LeaveAt(m, eip + op.Length);
  CheckSegmentRegister(m, op);
  m.SegRegs[op.Reg] = static_cast<int32_t>(ReadOperands(m, op).source);
  return next;
}

uint32_t XchgRm(Cpu& m, uint32_t eip) {
  const OperandRef op = DecodeModRM(m, 1, m.InstrBytes[0] & 1);
  const uint32_t next = LeaveAt(m, eip + op.Length);
  const OperandValues v = ReadOperands(m, op);
  WriteRm(m, op, v.source);
  WriteRegister(m, op.Reg, op.Width, v.dest);
  return next;
}

uint32_t XchgAccumulator(Cpu& m, uint32_t eip) {
  const int r = m.InstrBytes[0] & 7;
  const int width = m.OpSizePrefix ? WordWidth : DwordWidth;
  const uint32_t a = ReadRegister(m, EAX, width);
  WriteRegister(m, EAX, width, ReadRegister(m, r, width));
  WriteRegister(m, r, width, a);
  return eip;
}

// 0xA0-0xA3: the offset is the doubleword after the opcode, the segment DS unless
// overridden.
uint32_t MovDirectOffset(Cpu& m, uint32_t eip) {
  const uint8_t opcode = m.InstrBytes[0];
  const uint32_t offset = InstrDword(m, 1);
  const uint32_t next = LeaveAt(m, eip + 4);
  const int32_t selector = m.SegRegs[SegmentIndex(m, DS)];
  const int width = (opcode & 1) ? (m.OpSizePrefix ? WordWidth : DwordWidth) : ByteWidth;
  if (opcode & 2) {
    WriteMemory(m, selector, offset, width, Reg32(m, EAX));
  } else {
    WriteRegister(m, EAX, width, ReadMemory(m, selector, offset, width));
  }
  return next;
}

uint32_t MovByteImmediate(Cpu& m, uint32_t eip) {
  WriteRegister(m, m.InstrBytes[0] & 7, ByteWidth, InstrByte(m, 1));
  return LeaveAt(m, eip + 1);
}

uint32_t MovDwordImmediate(Cpu& m, uint32_t eip) {
  const int r = m.InstrBytes[0] & 7;
  if (m.OpSizePrefix) {
    WriteRegister(m, r, WordWidth, InstrWord(m, 1));
    return LeaveAt(m, eip + 2);
  }
  SetReg32(m, r, InstrDword(m, 1));
  return LeaveAt(m, eip + 4);
}

namespace {

// The store comes before EIP moves past the instruction, so a write-protection entry of
// this store shows EIP one past the opcode.
[[gnu::noinline]] uint32_t MovRmImmediateGeneral(Cpu& m, uint32_t eip) {
  const OperandRef op = DecodeModRM(m, 1, m.InstrBytes[0] & 1);
  return WithWidth(op.Width, [&m, op, eip]<int W>() ZAVIK_HOT_LAMBDA {
    WriteOperand<W>(m, op, ImmediateAt<W>(m, 1 + op.Length));
    return LeaveAt(m, eip + op.Length + W);
  });
}

}  // namespace

// Wide is the opcode's bit 0: 0xC6 stores a byte, 0xC7 a doubleword (a word under 0x66,
// which takes the general path).
template <int Wide, int A>
uint32_t MovRmImmediate(Cpu& m, uint32_t eip) {
  constexpr int W = Wide ? DwordWidth : ByteWidth;
  if (A == AnyForm && Wide && m.OpSizePrefix) return MovRmImmediateGeneral(m, eip);
  uint32_t next = 0;
  const bool done = WithModRM<A>(m, 1, Wide, [&m, &next, eip](const OperandRef op) ZAVIK_HOT_LAMBDA {
    uint8_t* dest = WritableRm<W>(m, op);
    if (!dest) return false;
    Store<W>(dest, ImmediateAt<W>(m, 1 + op.Length));
    next = eip + op.Length + W;
    return true;
  });
  return done ? LeaveAt(m, next) : MovRmImmediateGeneral(m, eip);
}

ZAVIK_ADDRESS_FORMS(MovRmImmediate, 0)
ZAVIK_ADDRESS_FORMS(MovRmImmediate, 1)

uint32_t Cwde(Cpu& m, uint32_t eip) {
  SetReg32(m, EAX, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(Reg32(m, EAX) & 0xFFFF))));
  return eip;
}

uint32_t Cdq(Cpu& m, uint32_t eip) {
  SetReg32(m, EDX, m.Regs[EAX] < 0 ? 0xFFFFFFFFu : 0);
  return eip;
}

// MOVZX and MOVSX: a byte source for 0xB6 and 0xBE; for 0xB7 and 0xBF bits 0-15 of the
// r/m operand read at doubleword width (a word under 0x66). The whole register is loaded.
// Second is the second opcode byte.
template <int Second>
uint32_t MovExtend(Cpu& m, uint32_t eip) {
  constexpr uint8_t second = Second;
  const auto extend = [&m, eip](const OperandRef op) ZAVIK_HOT_LAMBDA {
    const uint32_t next = LeaveAt(m, eip + op.Length);
    uint32_t v = WithWidth(op.Width, [&m, op]<int W>() ZAVIK_HOT_LAMBDA {
      if (W != WordWidth || !op.IsRegister) {
        if (const uint8_t* source = ReadableRm<W>(m, op)) return Load<W>(source);
      }
      return ReadOperands<W>(m, op).source;
    });
    constexpr bool fromWord = second & 1;
    if (fromWord) v &= 0xFFFF;
    constexpr bool signExtend = second & 8;
    if (signExtend) {
      v = fromWord ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v)))
                   : static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v)));
    }
    SetReg32(m, op.Reg, v);
    return next;
  };
  return WithModRM(m, 2, static_cast<uint8_t>((second & 1) | RegIsDest), extend);
}

template uint32_t MovExtend<0xB6>(Cpu&, uint32_t);
template uint32_t MovExtend<0xB7>(Cpu&, uint32_t);
template uint32_t MovExtend<0xBE>(Cpu&, uint32_t);
template uint32_t MovExtend<0xBF>(Cpu&, uint32_t);

}  // namespace zavik
