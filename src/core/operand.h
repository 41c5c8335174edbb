// Operand addressing: the ModR/M and SIB decoder, the segment choice, and reading and
// writing the two operands of an instruction at its width (byte, word or doubleword).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "core/access.h"
#include "core/cpu.h"
#include "core/hot.h"

namespace zavik {

// Bits of OperandRef::Flags.
inline constexpr uint8_t WideFlag = 1;   // doublewords (words under 0x66); clear: bytes
inline constexpr uint8_t RegIsDest = 2;  // the Reg register is the destination

// Operand widths in bytes.
inline constexpr int ByteWidth = 1;
inline constexpr int WordWidth = 2;
inline constexpr int DwordWidth = 4;

struct OperandRef {
  uint32_t Ea = 0;        // memory: the effective offset; register operand: the register number
  uint8_t Reg = 0;        // the reg field: a register number or a group's sub-operation
  uint8_t SegIndex = DS;  // default segment register: DS, or SS with an ESP or EBP base
  bool IsRegister = false;
  uint8_t Length = 1;     // bytes from the ModR/M byte to the end of the displacement
  uint8_t Flags = 0;
  uint8_t Width = DwordWidth;  // from WideFlag and the operand-size prefix at decode time
  bool Plain = false;     // decoded by an address form: no prefix is active
};

// The addressing forms of a ModR/M byte. A handler compiled for one of them knows the
// form's layout at compile time and that no prefix is active: the decoder's table of
// plain instructions picks it by the ModR/M byte, and only while no prefix is active.
// AnyForm decodes the byte at run time and follows the prefixes.
enum AddressForm : int {
  AnyForm = -1,
  RegisterForm,  // mod 3: a register
  BaseForm,      // mod 0: [base]
  OffsetForm,    // mod 0, r/m 5: [disp32]
  Base8Form,     // mod 1: [base + disp8]
  Base32Form,    // mod 2: [base + disp32]
  Sib0Form,      // mod 0, r/m 4: [SIB]
  Sib8Form,      // mod 1, r/m 4: [SIB + disp8]
  Sib32Form,     // mod 2, r/m 4: [SIB + disp32]
};
inline constexpr int AddressFormCount = 8;

constexpr AddressForm AddressFormOf(uint8_t modrm) {
  const int mod = modrm >> 6;
  const int rm = modrm & 7;
  if (mod == 3) return RegisterForm;
  if (rm == 4) return static_cast<AddressForm>(Sib0Form + mod);
  if (mod == 0) return rm == 5 ? OffsetForm : BaseForm;
  return mod == 1 ? Base8Form : Base32Form;
}

// The two operand values of ReadOperands.
struct OperandValues {
  uint32_t dest;
  uint32_t source;
};

// Little-endian fields of the instruction bytes.
ZAVIK_HOT uint32_t InstrByte(const Machine& m, int at) { return m.InstrBytes[at]; }
ZAVIK_HOT uint32_t InstrWord(const Machine& m, int at) {
  return m.InstrBytes[at] | (static_cast<uint32_t>(m.InstrBytes[at + 1]) << 8);
}
ZAVIK_HOT uint32_t InstrDword(const Machine& m, int at) {
  uint32_t v;
  std::memcpy(&v, m.InstrBytes.data() + at, 4);
  return v;
}
// The signed byte at `at`, extended to 32 bits.
ZAVIK_HOT uint32_t InstrSignedByte(const Machine& m, int at) {
  return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(m.InstrBytes[at])));
}

// The width of an operand: bytes without WideFlag, words under the operand-size prefix,
// doublewords otherwise.
ZAVIK_HOT int OperandWidth(const Machine& m, uint8_t flags) {
  if (!(flags & WideFlag)) return ByteWidth;
  return m.OpSizePrefix ? WordWidth : DwordWidth;
}

// The segment register index chosen by a segment-override prefix, or `def`.
ZAVIK_HOT int SegmentIndex(const Machine& m, int def) {
  if (m.SegOverride == 0) [[likely]] return def;
  switch (m.SegOverride) {
    case 0x26: return ES;
    case 0x2E: return CS;
    case 0x36: return SS;
    case 0x3E: return DS;
    case 0x64: return FS;
    case 0x65: return GS;
    default: return def;
  }
}

// The selector of a memory operand.
ZAVIK_HOT int32_t OperandSelector(const Machine& m, const OperandRef& op) {
  if (op.Plain) return m.SegRegs[op.SegIndex];
  return m.SegRegs[SegmentIndex(m, op.SegIndex)];
}

// Ends the program: a 16-bit register named by the r/m field as the source of a
// RegIsDest instruction is not supported.
[[noreturn]] void WordRegisterSourceUnsupported(Cpu& m);

// The fields every operand shares: the reg field, the flags and the width.
ZAVIK_HOT OperandRef OperandFields(const Machine& m, uint32_t modrm, uint8_t flags) {
  OperandRef op;
  op.Reg = static_cast<uint8_t>((modrm >> 3) & 7);
  op.Flags = flags;
  op.Width = static_cast<uint8_t>(OperandWidth(m, flags));
  return op;
}

// A ModR/M byte with mod = 3: the r/m field names a register.
ZAVIK_HOT OperandRef RegisterOperand(const Machine& m, uint32_t modrm, uint8_t flags) {
  OperandRef op = OperandFields(m, modrm, flags);
  op.IsRegister = true;
  op.Ea = modrm & 7;
  return op;
}

// A ModR/M byte at InstrBytes[pos] with mod 0 to 2: a memory operand, with its SIB byte
// and displacement. The plain [base + displacement] forms come first.
ZAVIK_HOT OperandRef MemoryOperand(const Machine& m, int pos, uint32_t modrm, uint8_t flags) {
  const uint32_t mod = modrm >> 6;
  const uint32_t rm = modrm & 7;
  OperandRef op = OperandFields(m, modrm, flags);
  if (rm != 4) {
    if (mod == 0) {
      if (rm == 5) {  // no base register: a doubleword offset
        op.Ea = InstrDword(m, pos + 1);
        op.Length = 5;
      } else {
        op.Ea = Reg32(m, static_cast<int>(rm));
      }
      return op;
    }
    if (rm == EBP) op.SegIndex = SS;
    if (mod == 1) {
      op.Ea = Reg32(m, static_cast<int>(rm)) + InstrSignedByte(m, pos + 1);
      op.Length = 2;
    } else {
      op.Ea = Reg32(m, static_cast<int>(rm)) + InstrDword(m, pos + 1);
      op.Length = 5;
    }
    return op;
  }
  const uint32_t sib = m.InstrBytes[pos + 1];
  const uint32_t index = (sib >> 3) & 7;
  const uint32_t base = sib & 7;
  uint32_t ea = index == 4 ? 0 : Reg32(m, static_cast<int>(index)) << (sib >> 6);
  uint32_t dispMod = mod;
  if (base == 5 && mod == 0) {
    dispMod = 2;  // no base register: a doubleword displacement follows
  } else {
    ea += Reg32(m, static_cast<int>(base));
    if (base == ESP || base == EBP) op.SegIndex = SS;
  }
  if (dispMod == 1) {
    ea += InstrSignedByte(m, pos + 2);
    op.Length = 3;
  } else if (dispMod == 2) {
    ea += InstrDword(m, pos + 2);
    op.Length = 6;
  } else {
    op.Length = 2;
  }
  op.Ea = ea;
  return op;
}

// The operand of address form A (not AnyForm) of the ModR/M byte at InstrBytes[pos], with
// no prefix active: the width follows WideFlag alone and the segment is the default one.
template <int A>
ZAVIK_HOT OperandRef PlainOperand(const Machine& m, int pos, uint8_t flags) {
  const uint32_t modrm = m.InstrBytes[pos];
  const uint32_t rm = modrm & 7;
  OperandRef op;
  op.Reg = static_cast<uint8_t>((modrm >> 3) & 7);
  op.Flags = flags;
  op.Width = (flags & WideFlag) ? DwordWidth : ByteWidth;
  op.Plain = true;
  if constexpr (A == RegisterForm) {
    op.IsRegister = true;
    op.Ea = rm;
  } else if constexpr (A == BaseForm) {
    op.Ea = Reg32(m, static_cast<int>(rm));
  } else if constexpr (A == OffsetForm) {
    op.Ea = InstrDword(m, pos + 1);
    op.Length = 5;
  } else if constexpr (A == Base8Form || A == Base32Form) {
    const uint32_t disp = A == Base8Form ? InstrSignedByte(m, pos + 1) : InstrDword(m, pos + 1);
    op.Ea = Reg32(m, static_cast<int>(rm)) + disp;
    op.SegIndex = rm == EBP ? SS : DS;
    op.Length = A == Base8Form ? 2 : 5;
  } else {
    const uint32_t sib = m.InstrBytes[pos + 1];
    const uint32_t index = (sib >> 3) & 7;
    const uint32_t base = sib & 7;
    uint32_t ea = index == 4 ? 0 : Reg32(m, static_cast<int>(index)) << (sib >> 6);
    if constexpr (A == Sib0Form) {
      if (base == 5) {  // no base register: a doubleword displacement follows
        ea += InstrDword(m, pos + 2);
        op.Length = 6;
      } else {
        ea += Reg32(m, static_cast<int>(base));
        op.SegIndex = base == ESP ? SS : DS;
        op.Length = 2;
      }
    } else {
      const uint32_t disp = A == Sib8Form ? InstrSignedByte(m, pos + 2) : InstrDword(m, pos + 2);
      ea += Reg32(m, static_cast<int>(base)) + disp;
      op.SegIndex = (base == ESP || base == EBP) ? SS : DS;
      op.Length = A == Sib8Form ? 3 : 6;
    }
    op.Ea = ea;
  }
  return op;
}

// Decodes the ModR/M byte at InstrBytes[pos], with its SIB byte and displacement.
// No ModR/M byte is ever decoded under the address-size prefix: 0x67 itself ends the
// program (AddressSizePrefix).
ZAVIK_HOT OperandRef DecodeModRM(const Cpu& m, int pos, uint8_t flags) {
  const uint32_t modrm = m.InstrBytes[pos];
  if (modrm >= 0xC0) return RegisterOperand(m, modrm, flags);
  return MemoryOperand(m, pos, modrm, flags);
}

// DecodeModRM for a handler compiled for address form A.
template <int A>
ZAVIK_HOT OperandRef DecodeOperand(const Cpu& m, int pos, uint8_t flags) {
  if constexpr (A == AnyForm) {
    return DecodeModRM(m, pos, flags);
  } else {
    return PlainOperand<A>(m, pos, flags);
  }
}

// Decodes the ModR/M byte at InstrBytes[pos] and runs f(op) on the operand. Under AnyForm
// f is compiled twice, once for a register operand and once for memory, so each copy
// knows which it has and carries no test of IsRegister; under another address form once,
// for that form.
template <int A = AnyForm, typename F>
ZAVIK_HOT decltype(auto) WithModRM(const Cpu& m, int pos, uint8_t flags, F&& f) {
  if constexpr (A != AnyForm) {
    return f(PlainOperand<A>(m, pos, flags));
  } else {
    const uint32_t modrm = m.InstrBytes[pos];
    if (modrm >= 0xC0) return f(RegisterOperand(m, modrm, flags));
    return f(MemoryOperand(m, pos, modrm, flags));
  }
}

// Runs f.operator()<W>() for the operand width W (ByteWidth, WordWidth or DwordWidth), so
// that a handler's operand accesses are compiled once per width.
template <typename F>
ZAVIK_HOT decltype(auto) WithWidth(int width, F&& f) {
  if (width == DwordWidth) [[likely]] return f.template operator()<DwordWidth>();
  if (width == ByteWidth) return f.template operator()<ByteWidth>();
  return f.template operator()<WordWidth>();
}

// Register number r at width W, zero-extended. Bytes 4..7 are AH, CH, DH, BH.
template <int W>
ZAVIK_HOT uint32_t ReadRegister(const Machine& m, int r) {
  if constexpr (W == DwordWidth) return Reg32(m, r);
  if constexpr (W == WordWidth) return Reg32(m, r) & 0xFFFF;
  if constexpr (W == ByteWidth) return r < 4 ? Reg32(m, r) & 0xFF : (Reg32(m, r - 4) >> 8) & 0xFF;
}

// Stores the low bits of value into register number r at width W; the other bits stay.
template <int W>
ZAVIK_HOT void WriteRegister(Machine& m, int r, uint32_t value) {
  if constexpr (W == DwordWidth) {
    SetReg32(m, r, value);
  } else if constexpr (W == WordWidth) {
    SetReg32(m, r, (Reg32(m, r) & 0xFFFF0000u) | (value & 0xFFFF));
  } else if (r < 4) {
    SetReg32(m, r, (Reg32(m, r) & 0xFFFFFF00u) | (value & 0xFF));
  } else {
    SetReg32(m, r - 4, (Reg32(m, r - 4) & 0xFFFF00FFu) | ((value & 0xFF) << 8));
  }
}

// Reads memory at width W.
template <int W>
ZAVIK_HOT uint32_t ReadMemory(const Cpu& m, int32_t selector, uint32_t offset) {
  const auto at = static_cast<int32_t>(offset);
  if constexpr (W == DwordWidth) return GuestReadDword(m, selector, at);
  if constexpr (W == WordWidth) return GuestReadWord(m, selector, at);
  if constexpr (W == ByteWidth) return GuestReadByte(m, selector, at);
}

// Writes memory at width W, following the write rules byte by byte.
template <int W>
ZAVIK_HOT void WriteMemory(Cpu& m, int32_t selector, uint32_t offset, uint32_t value) {
  const auto at = static_cast<int32_t>(offset);
  if constexpr (W == DwordWidth) {
    GuestWriteDword(m, selector, at, value);
  } else if constexpr (W == WordWidth) {
    GuestWriteWord(m, selector, at, value);
  } else {
    GuestWriteByte(m, selector, at, value);
  }
}

// The r/m operand's value at width W.
template <int W>
ZAVIK_HOT uint32_t ReadRm(const Cpu& m, const OperandRef& op) {
  if (op.IsRegister) return ReadRegister<W>(m, static_cast<int>(op.Ea));
  return ReadMemory<W>(m, OperandSelector(m, op), op.Ea);
}

// Both operand values: with RegIsDest the Reg register is the destination and the r/m
// operand the source, otherwise the other way round.
template <int W>
ZAVIK_HOT OperandValues ReadOperands(Cpu& m, const OperandRef& op) {
  const uint32_t reg = ReadRegister<W>(m, op.Reg);
  if (op.Flags & RegIsDest) {
    if (W == WordWidth && op.IsRegister) WordRegisterSourceUnsupported(m);
    return {reg, ReadRm<W>(m, op)};
  }
  return {ReadRm<W>(m, op), reg};
}

// Stores into the r/m operand at width W.
template <int W>
ZAVIK_HOT void WriteRm(Cpu& m, const OperandRef& op, uint32_t value) {
  if (op.IsRegister) {
    WriteRegister<W>(m, static_cast<int>(op.Ea), value);
  } else {
    WriteMemory<W>(m, OperandSelector(m, op), op.Ea, value);
  }
}

// Stores into the destination: the Reg register with RegIsDest, else the r/m operand.
template <int W>
ZAVIK_HOT void WriteOperand(Cpu& m, const OperandRef& op, uint32_t value) {
  if (op.Flags & RegIsDest) {
    WriteRegister<W>(m, op.Reg, value);
  } else {
    WriteRm<W>(m, op, value);
  }
}

// Direct access for the handlers' fast paths: the host bytes of an operand, when the
// access is a plain one inside the arrays. A handler that gets nullptr takes its general
// path, which applies the selector and fault rules byte by byte. The registers are
// addressed as x86 lays them out: AH is the second byte of EAX.
static_assert(std::endian::native == std::endian::little);

template <int W>
ZAVIK_HOT uint8_t* RegisterBytes(Machine& m, int r) {
  if constexpr (W == ByteWidth) {
    return reinterpret_cast<uint8_t*>(&m.Regs[r & 3]) + (r >> 2);
  } else {
    return reinterpret_cast<uint8_t*>(&m.Regs[r]);
  }
}

// The host bytes at `offset` of an array that holds them: never nullptr, which lets the
// callers' test for nullptr fold away.
ZAVIK_HOT uint8_t* BytesAt(GuestMemory& mem, uint32_t offset) {
  uint8_t* at = mem.data() + offset;
  if (at == nullptr) __builtin_unreachable();  // the array holds the bytes, so it is allocated
  return at;
}

// The r/m operand for a read of W bytes.
template <int W>
ZAVIK_HOT const uint8_t* ReadableRm(Cpu& m, const OperandRef& op) {
  if (op.IsRegister) return RegisterBytes<W>(m, static_cast<int>(op.Ea));
  const int32_t selector = OperandSelector(m, op);
  if (selector > 7) [[likely]] {
    return m.DataMemory.DirectReadable(static_cast<int32_t>(op.Ea), W) ? BytesAt(m.DataMemory, op.Ea) : nullptr;
  }
  return Inside(m.CodeMemory.size, static_cast<int32_t>(op.Ea), W) ? BytesAt(m.CodeMemory, op.Ea) : nullptr;
}

// The r/m operand for a read and a write of W bytes: a register, or data memory through
// a writable selector.
template <int W>
ZAVIK_HOT uint8_t* WritableRm(Cpu& m, const OperandRef& op) {
  if (op.IsRegister) return RegisterBytes<W>(m, static_cast<int>(op.Ea));
  const bool plain =
      WritableSelector(OperandSelector(m, op)) && m.DataMemory.DirectWritable(static_cast<int32_t>(op.Ea), W);
  return plain ? BytesAt(m.DataMemory, op.Ea) : nullptr;
}

template <int W>
ZAVIK_HOT uint32_t Load(const uint8_t* at) {
  uint32_t v = 0;
  std::memcpy(&v, at, W);
  return v;
}

template <int W>
ZAVIK_HOT void Store(uint8_t* at, uint32_t v) {
  std::memcpy(at, &v, W);
}

// The same at a width known only at run time.
ZAVIK_HOT uint32_t ReadRegister(const Machine& m, int r, int width) {
  return WithWidth(width, [&]<int W>() ZAVIK_HOT_LAMBDA { return ReadRegister<W>(m, r); });
}
ZAVIK_HOT void WriteRegister(Machine& m, int r, int width, uint32_t value) {
  WithWidth(width, [&]<int W>() ZAVIK_HOT_LAMBDA { WriteRegister<W>(m, r, value); });
}
ZAVIK_HOT uint32_t ReadMemory(const Cpu& m, int32_t selector, uint32_t offset, int width) {
  return WithWidth(width, [&]<int W>() ZAVIK_HOT_LAMBDA { return ReadMemory<W>(m, selector, offset); });
}
ZAVIK_HOT void WriteMemory(Cpu& m, int32_t selector, uint32_t offset, int width, uint32_t value) {
  WithWidth(width, [&]<int W>() ZAVIK_HOT_LAMBDA { WriteMemory<W>(m, selector, offset, value); });
}
ZAVIK_HOT uint32_t ReadRm(const Cpu& m, const OperandRef& op) {
  return WithWidth(op.Width, [&]<int W>() ZAVIK_HOT_LAMBDA { return ReadRm<W>(m, op); });
}
ZAVIK_HOT OperandValues ReadOperands(Cpu& m, const OperandRef& op) {
  return WithWidth(op.Width, [&]<int W>() ZAVIK_HOT_LAMBDA { return ReadOperands<W>(m, op); });
}
ZAVIK_HOT void WriteRm(Cpu& m, const OperandRef& op, uint32_t value) {
  WithWidth(op.Width, [&]<int W>() ZAVIK_HOT_LAMBDA { WriteRm<W>(m, op, value); });
}
ZAVIK_HOT void WriteOperand(Cpu& m, const OperandRef& op, uint32_t value) {
  WithWidth(op.Width, [&]<int W>() ZAVIK_HOT_LAMBDA { WriteOperand<W>(m, op, value); });
}

}  // namespace zavik
