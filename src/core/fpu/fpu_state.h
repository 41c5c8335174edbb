// The x87's registers as the guest sees them: eight 80-bit physical registers addressed
// as a stack from TOP, the tag word, the status and control words, and the pointers that
// FSTENV and FSAVE store (the last instruction's address and opcode, its operand's address).
#pragma once

#include <array>
#include <cstdint>

#include "core/fpu/float80.h"

namespace zavik {
class Archive;
}

namespace zavik::fpu {

// Status word bits.
inline constexpr uint16_t IE = 0x0001;  // invalid operation
inline constexpr uint16_t DE = 0x0002;  // denormal operand
inline constexpr uint16_t ZE = 0x0004;  // zero divide
inline constexpr uint16_t OE = 0x0008;  // overflow
inline constexpr uint16_t UE = 0x0010;  // underflow
inline constexpr uint16_t PE = 0x0020;  // precision (inexact)
inline constexpr uint16_t SF = 0x0040;  // stack fault (with IE; C1 tells overflow from underflow)
inline constexpr uint16_t ES = 0x0080;  // an unmasked exception is pending
inline constexpr uint16_t C0 = 0x0100;
inline constexpr uint16_t C1 = 0x0200;
inline constexpr uint16_t C2 = 0x0400;
inline constexpr uint16_t C3 = 0x4000;
inline constexpr uint16_t Busy = 0x8000;
inline constexpr uint16_t ExceptionBits = IE | DE | ZE | OE | UE | PE;
inline constexpr uint16_t ConditionBits = C0 | C1 | C2 | C3;
inline constexpr int TopShift = 11;
inline constexpr uint16_t TopMask = 0x3800;

// Control word fields.
inline constexpr uint16_t ExceptionMasks = 0x003F;  // the masks, in the bit positions of the flags
inline constexpr int PrecisionShift = 8;            // PC: 0 single, 2 double, 3 extended
inline constexpr int RoundingShift = 10;            // RC: 0 nearest, 1 down, 2 up, 3 toward zero
inline constexpr uint16_t InitialControl = 0x037F;

// Tags (two bits per physical register).
enum Tag : uint8_t { TagValid = 0, TagZero = 1, TagSpecial = 2, TagEmpty = 3 };

struct FpuState {
  std::array<Float80, 8> regs{};  // physical registers R0-R7; ST(i) is R((TOP + i) & 7)
  uint16_t control = InitialControl;
  uint16_t status = 0;   // TOP is kept in its bits 11-13
  uint16_t tags = 0xFFFF;
  uint32_t instructionOffset = 0;  // FIP
  uint16_t instructionSelector = 0;
  uint16_t opcode = 0;             // the 11 low bits of the last non-control instruction
  uint32_t operandOffset = 0;      // FDP
  uint16_t operandSelector = 0;

  friend bool operator==(const FpuState&, const FpuState&) = default;

  int Top() const { return (status & TopMask) >> TopShift; }
  void SetTop(int top) { status = static_cast<uint16_t>((status & ~TopMask) | ((top & 7) << TopShift)); }
  int Physical(int i) const { return (Top() + i) & 7; }
  Tag TagOf(int physical) const { return static_cast<Tag>((tags >> (2 * physical)) & 3); }
  void SetTag(int physical, Tag t) {
    tags = static_cast<uint16_t>((tags & ~(3u << (2 * physical))) | (unsigned{t} << (2 * physical)));
  }
  bool Empty(int i) const { return TagOf(Physical(i)) == TagEmpty; }
  const Float80& St(int i) const { return regs[Physical(i)]; }

  // The saved unit (a profile image's state): the eight registers as mantissa and
  // sign/exponent, the words, the pointers.
  void Serialize(Archive& ar);

  // FNINIT: the control word 037F, status and pointers cleared, every register empty;
  // the registers keep their bits.
  void Reset() {
    const auto kept = regs;
    *this = FpuState{};
    regs = kept;
  }
};

// The tag a value gets when it is written into a register.
constexpr Tag TagFor(const Float80& v) {
  switch (KindOf(v)) {
    case Kind::Zero: return TagZero;
    case Kind::Normal: return TagValid;
    default: return TagSpecial;
  }
}

}  // namespace zavik::fpu
