// The handlers of the 80386 profile: the integer instruction set of the 80386 (with the
// 486's CMPXCHG, XADD and BSWAP) and its own flag rules at every operand width, for images
// that carry the SDK's profile marker. They share the operand decoder and the memory rules
// with the legacy handlers; everything the legacy set does its own way is here. The table
// that dispatches to them is in table.cpp.
//
// Flags follow the Intel manual where it defines them; where it leaves one undefined, the
// handler sets what the reference processor of the differential test sets (AF cleared by
// logic, shifts and multiplies; SF, ZF and PF of a multiply from its low half).
#pragma once

#include <cstdint>

#include "core/alu.h"
#include "core/instructions/instructions.h"

namespace zavik::i386 {

// The bits of an operand of W bytes.
template <int W> inline constexpr uint32_t Mask = W == 1 ? 0xFFu : W == 2 ? 0xFFFFu : 0xFFFFFFFFu;
template <int W> inline constexpr uint32_t SignBit = 1u << (8 * W - 1);
template <int W> inline constexpr int Bits = 8 * W;

// PF: set for an even number of one bits in the low byte.
ZAVIK_HOT uint32_t ParityFlag(uint32_t v) { return __builtin_parity(v & 0xFF) ? 0 : PF; }

// ZF, SF and PF of a result of W bytes.
template <int W>
ZAVIK_HOT uint32_t ResultFlags(uint32_t r) {
  r &= Mask<W>;
  return FlagIf(r == 0, ZF) | FlagIf((r & SignBit<W>) != 0, SF) | ParityFlag(r);
}

// Replaces the flags in `which` by `flags`.
ZAVIK_HOT void SetFlags(Machine& m, uint32_t which, uint32_t flags) { m.EFLAGS = (m.EFLAGS & ~which) | flags; }

// a + b + carry at W bytes, all six flags.
template <int W>
ZAVIK_HOT uint32_t Add(Machine& m, uint32_t a, uint32_t b, uint32_t carry = 0) {
  const uint64_t wide = uint64_t{a} + b + carry;
  const uint32_t r = static_cast<uint32_t>(wide) & Mask<W>;
  const uint32_t flags = FlagIf(wide > Mask<W>, CF) | FlagIf(((a ^ r) & (b ^ r) & SignBit<W>) != 0, OF) |
                         ((a ^ b ^ r) & AF) | ResultFlags<W>(r);
  SetFlags(m, SixFlags, flags);
  return r;
}

// a - b - borrow at W bytes, all six flags.
template <int W>
ZAVIK_HOT uint32_t Sub(Machine& m, uint32_t a, uint32_t b, uint32_t borrow = 0) {
  const uint32_t r = (a - b - borrow) & Mask<W>;
  const uint32_t flags = FlagIf(uint64_t{a} < uint64_t{b} + borrow, CF) |
                         FlagIf(((a ^ b) & (a ^ r) & SignBit<W>) != 0, OF) | ((a ^ b ^ r) & AF) | ResultFlags<W>(r);
  SetFlags(m, SixFlags, flags);
  return r;
}

// A logical result: CF, OF and AF cleared.
template <int W>
ZAVIK_HOT uint32_t Logic(Machine& m, uint32_t r) {
  SetFlags(m, SixFlags, ResultFlags<W>(r));
  return r & Mask<W>;
}

// The eight operations of the 0x00-0x3F block and of 0x80-0x83 (k: ADD, OR, ADC, SBB, AND,
// SUB, XOR, CMP). CMP and SUB go to the comparison trace while it is armed.
template <int W>
ZAVIK_HOT uint32_t Alu(Cpu& m, int k, uint32_t d, uint32_t s) {
  const uint32_t carry = m.EFLAGS & CF;
  switch (k) {
    case 0: return Add<W>(m, d, s);
    case 1: return Logic<W>(m, d | s);
    case 2: return Add<W>(m, d, s, carry);
    case 3: return Sub<W>(m, d, s, carry);
    case 4: return Logic<W>(m, d & s);
    case 6: return Logic<W>(m, d ^ s);
    default: {
      const uint32_t r = Sub<W>(m, d, s);
      if (m.traceCompares) [[unlikely]] m.hooks->Compare(m, d, s, r);
      return r;
    }
  }
}

// The operand width of an instruction whose wide form is 32 bits, or 16 under 0x66.
ZAVIK_HOT int WideWidth(const Machine& m) { return m.OpSizePrefix ? WordWidth : DwordWidth; }

// The immediate of W bytes at InstrBytes[at].
template <int W>
ZAVIK_HOT uint32_t Immediate(const Machine& m, int at) {
  if constexpr (W == ByteWidth) return InstrByte(m, at);
  if constexpr (W == WordWidth) return InstrWord(m, at);
  if constexpr (W == DwordWidth) return InstrDword(m, at);
}

// Sign-extends the low W bytes of v to 32 bits.
template <int W>
ZAVIK_HOT uint32_t SignExtend(uint32_t v) {
  if constexpr (W == ByteWidth) return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v)));
  if constexpr (W == WordWidth) return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v)));
  if constexpr (W == DwordWidth) return v;
}

// The stack. A push that would move ESP below the stack's lower end (StackLimit: the end of
// .bss) stops the run before it writes anything (StackOverflow).
[[noreturn]] void StackOverflow(Cpu& m);

template <int W>
ZAVIK_HOT void Push(Cpu& m, uint32_t value) {
  const uint32_t esp = Reg32(m, ESP) - W;
  if (esp < m.StackLimit) [[unlikely]] StackOverflow(m);
  if constexpr (W == DwordWidth) {
    GuestPush32(m, value);
  } else {
    SetReg32(m, ESP, esp);
    WriteMemory<WordWidth>(m, m.SegRegs[SS], esp, value);
  }
}

template <int W>
ZAVIK_HOT uint32_t Pop(Cpu& m) {
  if constexpr (W == DwordWidth) {
    return GuestPop32(m);
  } else {
    const uint32_t esp = Reg32(m, ESP);
    const uint32_t v = ReadMemory<WordWidth>(m, m.SegRegs[SS], esp);
    SetReg32(m, ESP, esp + 2);
    return v;
  }
}

// The stack width of the instruction: a word under 0x66, else a doubleword.
template <typename F>
ZAVIK_HOT decltype(auto) WithStackWidth(const Machine& m, F&& f) {
  if (m.OpSizePrefix) return f.template operator()<WordWidth>();
  return f.template operator()<DwordWidth>();
}

// Condition C of a Jcc, SETcc or the like: all sixteen, the parity ones included.
bool Condition(const Machine& m, int c);

// A jump target: 32 bits, or cut to 16 under 0x66.
ZAVIK_HOT uint32_t Target(const Machine& m, uint32_t t) { return m.OpSizePrefix ? t & 0xFFFF : t; }

// An encoding the 80386 refuses: the run stops with the address and the bytes.
uint32_t InvalidOpcode(Cpu& m, uint32_t eip);

// Prefixes (system.cpp).
uint32_t RepeatPrefix(Cpu& m, uint32_t eip);  // 0xF2, 0xF3
uint32_t LockPrefix(Cpu& m, uint32_t eip);    // 0xF0

// Two-operand arithmetic and logic (arithmetic.cpp).
uint32_t AluRm(Cpu& m, uint32_t eip);           // 0x00-0x3B (low bits 0-3)
uint32_t AluAccumulator(Cpu& m, uint32_t eip);  // 0x04, 0x05, ... 0x3D
uint32_t AluImmediate(Cpu& m, uint32_t eip);    // 0x80-0x83
uint32_t TestRm(Cpu& m, uint32_t eip);          // 0x84, 0x85
uint32_t TestAccumulator(Cpu& m, uint32_t eip); // 0xA8, 0xA9
uint32_t IncDecRegister(Cpu& m, uint32_t eip);  // 0x40-0x4F

// Decimal adjustments (bcd.cpp).
uint32_t DecimalAdjust(Cpu& m, uint32_t eip);        // 0x27 DAA, 0x2F DAS
uint32_t AsciiAdjust(Cpu& m, uint32_t eip);          // 0x37 AAA, 0x3F AAS
uint32_t AsciiMultiplyDivide(Cpu& m, uint32_t eip);  // 0xD4 AAM, 0xD5 AAD

// Unary, multiply and divide (unary.cpp).
uint32_t UnaryGroup(Cpu& m, uint32_t eip);      // 0xF6, 0xF7
uint32_t IncDecGroup(Cpu& m, uint32_t eip);     // 0xFE, 0xFF
uint32_t ImulImmediate(Cpu& m, uint32_t eip);   // 0x69, 0x6B
uint32_t ImulRm(Cpu& m, uint32_t eip);          // 0x0F 0xAF

// Shifts and rotates (shifts.cpp).
uint32_t ShiftGroup(Cpu& m, uint32_t eip);      // 0xC0, 0xC1, 0xD0-0xD3
uint32_t DoubleShift(Cpu& m, uint32_t eip);     // 0x0F 0xA4, 0xA5, 0xAC, 0xAD

// Bit instructions and the 486 additions (bits.cpp).
uint32_t BitTest(Cpu& m, uint32_t eip);         // 0x0F 0xA3, 0xAB, 0xB3, 0xBB
uint32_t BitTestImmediate(Cpu& m, uint32_t eip);  // 0x0F 0xBA /4-/7
uint32_t BitScan(Cpu& m, uint32_t eip);         // 0x0F 0xBC, 0xBD
uint32_t CompareExchange(Cpu& m, uint32_t eip); // 0x0F 0xB0, 0xB1
uint32_t ExchangeAdd(Cpu& m, uint32_t eip);     // 0x0F 0xC0, 0xC1
uint32_t ByteSwap(Cpu& m, uint32_t eip);        // 0x0F 0xC8-0xCF
uint32_t Setcc(Cpu& m, uint32_t eip);           // 0x0F 0x90-0x9F
uint32_t HintNop(Cpu& m, uint32_t eip);         // 0x0F 0x18-0x1F

// Data movement (movement.cpp).
uint32_t MovRm(Cpu& m, uint32_t eip);           // 0x88-0x8B
uint32_t MovFromSegment(Cpu& m, uint32_t eip);  // 0x8C
uint32_t MovToSegment(Cpu& m, uint32_t eip);    // 0x8E
uint32_t Lea(Cpu& m, uint32_t eip);             // 0x8D
uint32_t XchgRm(Cpu& m, uint32_t eip);          // 0x86, 0x87
uint32_t XchgAccumulator(Cpu& m, uint32_t eip); // 0x90-0x97
uint32_t MovDirectOffset(Cpu& m, uint32_t eip); // 0xA0-0xA3
uint32_t MovRegisterImmediate(Cpu& m, uint32_t eip);  // 0xB0-0xBF
uint32_t MovRmImmediate(Cpu& m, uint32_t eip);  // 0xC6, 0xC7
uint32_t MovExtend(Cpu& m, uint32_t eip);       // 0x0F 0xB6, 0xB7, 0xBE, 0xBF
uint32_t ConvertAccumulator(Cpu& m, uint32_t eip);  // 0x98 CBW/CWDE, 0x99 CWD/CDQ
uint32_t Xlat(Cpu& m, uint32_t eip);            // 0xD7

// Stack (stack.cpp).
uint32_t PushRegister(Cpu& m, uint32_t eip);    // 0x50-0x57
uint32_t PopRegister(Cpu& m, uint32_t eip);     // 0x58-0x5F
uint32_t PushImmediate(Cpu& m, uint32_t eip);   // 0x68, 0x6A
uint32_t PopRm(Cpu& m, uint32_t eip);           // 0x8F
uint32_t PushSegment(Cpu& m, uint32_t eip);     // 0x06, 0x0E, 0x16, 0x1E, 0x0F 0xA0, 0xA8
uint32_t PopSegment(Cpu& m, uint32_t eip);      // 0x07, 0x17, 0x1F, 0x0F 0xA1, 0xA9
uint32_t PushAll(Cpu& m, uint32_t eip);         // 0x60
uint32_t PopAll(Cpu& m, uint32_t eip);          // 0x61
uint32_t PushFlags(Cpu& m, uint32_t eip);       // 0x9C
uint32_t PopFlags(Cpu& m, uint32_t eip);        // 0x9D
uint32_t EnterFrame(Cpu& m, uint32_t eip);      // 0xC8
uint32_t LeaveFrame(Cpu& m, uint32_t eip);      // 0xC9

// Control transfer (control.cpp).
uint32_t JccShort(Cpu& m, uint32_t eip);        // 0x70-0x7F
uint32_t JccNear(Cpu& m, uint32_t eip);         // 0x0F 0x80-0x8F
uint32_t JmpShort(Cpu& m, uint32_t eip);        // 0xEB
uint32_t JmpNear(Cpu& m, uint32_t eip);         // 0xE9
uint32_t CallNear(Cpu& m, uint32_t eip);        // 0xE8
uint32_t Ret(Cpu& m, uint32_t eip);             // 0xC2, 0xC3
uint32_t LoopCounted(Cpu& m, uint32_t eip);     // 0xE0-0xE2
uint32_t Jecxz(Cpu& m, uint32_t eip);           // 0xE3

// String instructions (strings.cpp).
uint32_t StringInstruction(Cpu& m, uint32_t eip);  // 0xA4-0xA7, 0xAA-0xAF

// Port I/O and flags (system.cpp).
uint32_t PortIn(Cpu& m, uint32_t eip);          // 0xE4, 0xE5, 0xEC, 0xED
uint32_t PortOut(Cpu& m, uint32_t eip);         // 0xE6, 0xE7, 0xEE, 0xEF
uint32_t ComplementCarry(Cpu& m, uint32_t eip); // 0xF5
uint32_t LoadFlagsIntoAh(Cpu& m, uint32_t eip); // 0x9F
uint32_t StoreAhIntoFlags(Cpu& m, uint32_t eip);  // 0x9E

}  // namespace zavik::i386
