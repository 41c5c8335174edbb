// Shifts and rotates: n one-bit steps on a 32-bit working value.
#include <random>

#include "fixture.h"

namespace zavik::test {
namespace {

// The comparisons use only these four flags, so other EFLAGS bits do not matter.
constexpr uint32_t Flags4 = CF | ZF | SF | OF;

TEST(Shifts, Table) {
  // Flags come from the 32-bit working value. For shl al, 0x80 becomes 0x100, so ZF stays clear
  // although AL is 0. sar al, 3 goes 0x81, C0, E0, F0 and leaves SF clear, because bit 31 was
  // never set.
  RunCases({
      {"shl al, 1: ZF of the working value", Code({0xD0, 0xE0}), {{EAX, 0x80}}, {{EAX, 0}}, InitialEflags, Flags4, CF},
      {"shr eax, 1: SF of the value before", Code({0xD1, 0xE8}), {{EAX, 0x80000000}}, {{EAX, 0x40000000}}, InitialEflags, Flags4, SF},
      {"shr eax, 2", Code({0xC1, 0xE8, 0x02}), {{EAX, 0x80000000}}, {{EAX, 0x20000000}}, InitialEflags, Flags4, 0},
      {"sar eax, 1", Code({0xD1, 0xF8}), {{EAX, 0xFFFFFFFC}}, {{EAX, 0xFFFFFFFE}}, InitialEflags, Flags4, SF},
      {"sar al, 3", Code({0xC0, 0xF8, 0x03}), {{EAX, 0x1281}}, {{EAX, 0x12F0}}, InitialEflags, Flags4, 0},
      {"rol al, 1", Code({0xD0, 0xC0}), {{EAX, 0x81}}, {{EAX, 0x03}}, InitialEflags, CF, CF},
      {"ror al, 1", Code({0xD0, 0xC8}), {{EAX, 0x81}}, {{EAX, 0xC0}}, InitialEflags, CF, CF},
      {"rcl al, 1", Code({0xD0, 0xD0}), {{EAX, 0x80}}, {{EAX, 0}}, InitialEflags, CF, CF},
      {"rcr al, 1", Code({0xD0, 0xD8}), {{EAX, 0x01}}, {{EAX, 0x80}}, InitialEflags | CF, CF, CF},
      {"rol eax, 8", Code({0xC1, 0xC0, 0x08}), {{EAX, 0x12345678}}, {{EAX, 0x34567812}}},
      {"shl eax, 32 is a count of 0", Code({0xC1, 0xE0, 0x20}), {{EAX, 5}}, {{EAX, 5}}, InitialEflags | OF | ZF, Flags4, OF | ZF},
      {"shl eax, cl with cl = 33 shifts by 1", Code({0xD3, 0xE0}), {{EAX, 5}, {ECX, 33}}, {{EAX, 10}}},
      {"shl ax, 1 keeps the upper half", Code({0x66, 0xD1, 0xE0}), {{EAX, 0x18000}}, {{EAX, 0x10000}}, InitialEflags, CF | ZF, CF, 2},
      {"reg 6 does nothing", Code({0xD1, 0xF0}), {{EAX, 5}}, {{EAX, 5}}, InitialEflags | CF, Flags4, CF},
      {"shl eax, 31", Code({0xC1, 0xE0, 0x1F}), {{EAX, 3}}, {{EAX, 0x80000000}}, InitialEflags, Flags4, CF | SF},
  });
}

// The closed forms of SHL, SHR and SAR match n one-bit steps of the primitives.
struct StepModel {
  uint32_t flags;
  uint32_t ShiftLeftOne(uint32_t v) {
    const uint32_t r = v << 1;
    flags &= ~Flags4;
    if (v >> 31) flags |= CF;
    if (r == 0) flags |= ZF;
    if (r >> 31) flags |= SF;
    // OF is set when the step changes bit 31, whatever the operand width.
    if ((r >> 31) != (v >> 31)) flags |= OF;
    return r;
  }
  uint32_t ShiftRightOne(uint32_t v) {
    const uint32_t r = v >> 1;
    flags &= ~Flags4;
    if (v & 1) flags |= CF;
    // SF comes from the value before the shift, so shifting 0x80000000 right sets it although the
    // result is positive.
    if (v >> 31) flags |= SF;
    if (r == 0) flags |= ZF;
    return r;
  }
  // The mask is the operand's top bit. Here reg is 4 for shl and 5 for shr, and anything else is
  // treated as sar.
  uint32_t Run(int reg, uint32_t d, int n, uint32_t mask) {
    for (int i = 0; i < n; ++i) {
      uint32_t cy;
      if (reg == 4) {
        cy = (d & mask) ? 1 : 0;
        d = ShiftLeftOne(d);
      } else if (reg == 5) {
        cy = d & 1;
        d = ShiftRightOne(d);
      } else {
        cy = d & 1;
        // The sign bit is read before the shift and put back after it, so 0x81 becomes 0x40 | 0x80
        // = 0xC0.
        const uint32_t top = d & mask;
        d = ShiftRightOne(d) | top;
      }
      // This has to follow the step, which sets CF from bit 31 on a left shift. For a byte of 0x80
      // the carry is bit 7.
      flags = (flags & ~CF) | cy;
    }
    return d;
  }
};

TEST(Shifts, ManyCountsMatchTheStepByStepRule) {
  // The fixed seed repeats the same values on every run, so a failure can be reproduced.
  std::mt19937 random(7);
  for (int width : {1, 2, 4}) {
    const uint32_t mask = width == 1 ? 0x80 : width == 2 ? 0x8000 : 0x80000000u;
    // All bits of the operand: 0xFF for a byte. For a doubleword, mask * 2 wraps to 0 and the
    // result is FFFFFFFF.
    const uint32_t keep = mask * 2 - 1;
    for (int reg : {4, 5, 7}) {
      for (int n = 1; n < 32; ++n) {
        // Every third count forces the top bit on, so sar is sure to meet negative values.
        const uint32_t value = (n % 3 == 0 ? random() | mask : random()) & keep;
        SCOPED_TRACE("width " + std::to_string(width) + " reg " + std::to_string(reg) + " n " + std::to_string(n));
        std::string code = width == 2 ? Code({0x66}) : "";
        code += Code({width == 1 ? 0xC0 : 0xC1, 0xC0 | (reg << 3), n});
        Machine1 t(code);
        t.SetReg(EAX, (0xABCDEF12 & ~keep) | value);
        const uint32_t before = t.Reg(EAX);
        t.Run(width == 2 ? 2 : 1);
        StepModel model{InitialEflags};
        const uint32_t d = model.Run(reg, value, n, mask);
        // Bits that a left shift pushes beyond the operand stay in d and count for ZF, but they
        // must not reach the register.
        EXPECT_EQ(t.Reg(EAX), (before & ~keep) | (d & keep));
        EXPECT_EQ(t.cpu().EFLAGS & Flags4, model.flags & Flags4);
      }
    }
  }
}

TEST(Shifts, UnchangedValueIsNotStored) {
  Machine1 t(Code({0x2E, 0xD1, 0x00}));  // rol dword cs:[eax], 1 on a zero doubleword
  t.SetReg(EAX, 12);
  t.Run(2);
  // The rotated zero is still zero. A store through CS would have logged a fault, so the empty log
  // shows that none was made.
  EXPECT_TRUE(t.rig.LogText().empty());
}

}  // namespace
}  // namespace zavik::test
