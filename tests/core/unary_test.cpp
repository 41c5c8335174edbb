// The 0xF6/0xF7 and 0xFE/0xFF groups and the signed multiplies.
#include "fixture.h"

namespace zavik::test {
namespace {

constexpr uint32_t Flags4 = CF | ZF | SF | OF;

// Division truncates toward zero and the remainder takes the sign of the dividend: -7 / 2 gives -3
// and -1, 7 / -2 gives -3 and 1. The byte form splits AX: 0x123 / 0x10 leaves 0x12 in AL and 3 in
// AH, hence 0x0312.
TEST(Unary, Table) {
  // Cases that expect a flag to survive set it beforehand. imul by -1 starts with CF, OF and ZF:
  // the product fits, so CF and OF go, and ZF stays. For inc al, AL wraps to 0 but ZF stays clear,
  // because the flags come from 0x1200.
  RunCases({
      {"neg eax keeps the flags", Code({0xF7, 0xD8}), {{EAX, 5}}, {{EAX, 0xFFFFFFFB}}, InitialEflags | ZF, Flags4, ZF},
      {"not al keeps ah", Code({0xF6, 0xD0}), {{EAX, 0x1234}}, {{EAX, 0x12CB}}},
      {"not eax", Code({0xF7, 0xD0}), {{EAX, 0}}, {{EAX, 0xFFFFFFFF}}},
      {"test eax, imm32", Code({0xF7, 0xC0}) + Le32(0x8000), {{EAX, 0x8000}}, {{EAX, 0x8000}}, InitialEflags, Flags4, 0},
      {"test byte, imm8", Code({0xF6, 0xC3, 0x80}), {{EBX, 0x7F}}, {}, InitialEflags, Flags4, ZF},
      {"mul ecx", Code({0xF7, 0xE1}), {{EAX, 0xFFFFFFFF}, {ECX, 0xFFFFFFFF}}, {{EAX, 1}, {EDX, 0xFFFFFFFE}}, InitialEflags, Flags4, CF | OF},
      {"mul cl", Code({0xF6, 0xE1}), {{EAX, 0xFFFF0010}, {ECX, 0x10}}, {{EAX, 0xFFFF0100}}, InitialEflags, Flags4, CF | OF},
      {"div ecx", Code({0xF7, 0xF1}), {{EAX, 100}, {EDX, 0}, {ECX, 7}}, {{EAX, 14}, {EDX, 2}}},
      {"div ecx, 64-bit dividend", Code({0xF7, 0xF1}), {{EAX, 0}, {EDX, 3}, {ECX, 4}}, {{EAX, 0xC0000000}, {EDX, 0}}},
      {"div bl", Code({0xF6, 0xF3}), {{EAX, 0x0123}, {EBX, 0x10}}, {{EAX, 0x0312}}},
      {"idiv ecx", Code({0xF7, 0xF9}), {{EAX, 0xFFFFFFF9}, {EDX, 0xFFFFFFFF}, {ECX, 2}}, {{EAX, 0xFFFFFFFD}, {EDX, 0xFFFFFFFF}}},
      {"idiv by negative", Code({0xF7, 0xF9}), {{EAX, 7}, {EDX, 0}, {ECX, 0xFFFFFFFE}}, {{EAX, 0xFFFFFFFD}, {EDX, 1}}},
      {"imul eax, eax, -1", Code({0x6B, 0xC0, 0xFF}), {{EAX, 7}}, {{EAX, 0xFFFFFFF9}}, InitialEflags | CF | OF | ZF, Flags4, ZF},
      {"imul ecx, ebx, 2^31", Code({0x69, 0xCB}) + Le32(0x40000000), {{EBX, 2}}, {{ECX, 0x80000000}}},
      {"imul eax, ebx", Code({0x0F, 0xAF, 0xC3}), {{EAX, 0x10000}, {EBX, 0x10000}}, {{EAX, 0}}, InitialEflags | CF, Flags4, CF},
      {"inc byte reg keeps CF, flags of the 32-bit value", Code({0xFE, 0xC0}), {{EAX, 0x12FF}}, {{EAX, 0x1200}}, InitialEflags | CF, Flags4, CF},
      {"dec dword reg", Code({0xFF, 0xC9}), {{ECX, 0}}, {{ECX, 0xFFFFFFFF}}, InitialEflags, Flags4, SF | OF},
  });
}

TEST(Unary, IncrementOfMemory) {
  Machine1 t(Code({0xFF, 0x00, 0xFE, 0x08}));  // inc dword [eax]; dec byte [eax]
  t.SetReg(EAX, 0x40);
  t.SetDataDword(0x40, 0xFFFFFFFF);
  // CF is set first, so that the wrap from 0xFFFFFFFF to 0 shows inc leaving it alone.
  t.cpu().EFLAGS = InitialEflags | CF;
  t.Run(1);
  EXPECT_EQ(t.DataDword(0x40), 0u);
  EXPECT_TRUE(t.Flag(ZF));
  EXPECT_TRUE(t.Flag(CF));
  t.Run(1);
  // Only the lowest byte wraps from 0 to 0xFF; a doubleword decrement would have given 0xFFFFFFFF.
  EXPECT_EQ(t.DataDword(0x40), 0xFFu);
  EXPECT_TRUE(t.Flag(SF));  // the byte operand was 0
}

TEST(Unary, WordMultiplyFromMemoryChangesTheLowHalf) {
  Machine1 t(Code({0x66, 0x69, 0x0B, 0x03, 0x00}));  // imul cx, [ebx], 3
  t.SetReg(ECX, 0xAAAA0000);
  t.SetReg(EBX, 0x40);
  t.SetDataDword(0x40, 0x12345555);
  t.Run(2);
  // Only the low word at EBX is used: 0x5555 * 3 = 0xFFFF, and the upper half of ECX stays 0xAAAA.
  // Under the prefix the immediate is two bytes, so the whole instruction takes 5.
  EXPECT_EQ(t.Reg(ECX), 0xAAAAFFFFu);
  EXPECT_EQ(t.cpu().EIP, CodeStart + 5);
}

TEST(Unary, NegOfZeroStoresNothing) {
  Machine1 t(Code({0x2E, 0xF7, 0x18}));  // neg dword cs:[eax]: the doubleword there is 0? no, "KEME"
  // Offset 12 lies just past the four letters of KEME at 8.
  t.SetReg(EAX, 12);                      // bytes 12..15 of the header are 0
  t.Run(2);
  EXPECT_TRUE(t.rig.LogText().empty());
}

// Division errors pause the machine in step mode and change no register.
TEST(Unary, DivisionErrors) {
  struct Row { const char* name; std::string code; uint32_t eax, edx, ecx; const char* line; };
  // Both overflows are quotients one too large for 32 bits: -2^31 / -1 is 2^31, and 2 * 2^32 / 2
  // is 2^32. The messages must match the player's spelling exactly.
  const Row rows[] = {
      {"idiv by zero", Code({0xF7, 0xF9}), 5, 0, 0, "IDIV: Oprand is 0."},
      {"idiv -2^31 by -1", Code({0xF7, 0xF9}), 0x80000000, 0xFFFFFFFF, 0xFFFFFFFF, "DIV Error: Opration Overflow"},
      {"div by zero", Code({0xF7, 0xF1}), 5, 0, 0, "DIV Error: Opration is 0."},
      {"div overflow", Code({0xF7, 0xF1}), 0, 2, 2, "DIV Error: Opration Overflow"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The inc eax that follows must not run: it would change EAX and move EIP past CodeStart + 2.
    Machine1 t(r.code + Code({0x40}));
    t.SetReg(EAX, r.eax);
    t.SetReg(EDX, r.edx);
    t.SetReg(ECX, r.ecx);
    t.Tick();
    EXPECT_EQ(t.LogLine(0), r.line);
    EXPECT_EQ(t.Reg(EAX), r.eax);
    EXPECT_EQ(t.Reg(EDX), r.edx);
    EXPECT_EQ(t.cpu().EIP, CodeStart + 2);
    // A pause, not an end: emulation is off and step mode on, but the program can still go on.
    EXPECT_FALSE(t.p().con.Check1[TEmu]);
    EXPECT_TRUE(t.p().con.Check1[TStep]);
    EXPECT_FALSE(t.p().Ended());
  }
}

}  // namespace
}  // namespace zavik::test
