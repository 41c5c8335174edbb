// String instructions, one element per execution (repetition is the loop's).
#include "fixture.h"

namespace zavik::test {
namespace {

TEST(Strings, StepDirectionAndWidth) {
  struct Row { const char* name; std::string code; bool down; uint32_t esi, edi; };
  // stos and scas move only EDI, lods only ESI, movs and cmps both, each by the operand width:
  // movsd down takes ESI from 0x100 to 0xFC.
  const Row rows[] = {
      {"movsb", Code({0xA4}), false, 0x101, 0x201}, {"movsd", Code({0xA5}), false, 0x104, 0x204},
      {"movsb down", Code({0xA4}), true, 0xFF, 0x1FF}, {"movsd down", Code({0xA5}), true, 0xFC, 0x1FC},
      {"stosd down", Code({0xAB}), true, 0x100, 0x1FC}, {"stosw", Code({0x66, 0xAB}), false, 0x100, 0x202},
      {"lodsd", Code({0xAD}), false, 0x104, 0x200}, {"lodsw", Code({0x66, 0xAD}), false, 0x102, 0x200},
      {"cmpsb", Code({0xA6}), false, 0x101, 0x201}, {"cmpsw", Code({0x66, 0xA7}), false, 0x102, 0x202},
      {"scasd", Code({0xAF}), false, 0x100, 0x204}, {"scasb down", Code({0xAE}), true, 0x100, 0x1FF},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Machine1 t(r.code);
    t.cpu().EFLAGS = InitialEflags | (r.down ? DF : 0);
    t.SetReg(ESI, 0x100);
    t.SetReg(EDI, 0x200);
    // A 0x66 prefix takes a step of its own and these opcodes are one byte long, so the byte count
    // is also the step count.
    t.Run(static_cast<long>(r.code.size()));
    EXPECT_EQ(t.Reg(ESI), r.esi);
    EXPECT_EQ(t.Reg(EDI), r.edi);
  }
}

TEST(Strings, MovesStoresAndLoads) {
  Machine1 t(Code({0xA5, 0x66, 0xAB, 0xAA, 0xAD, 0x66, 0xAD, 0xAC}));
  t.SetReg(ESI, 0x100);
  t.SetReg(EDI, 0x200);
  t.SetReg(EAX, 0x11223344);
  t.SetDataDword(0x100, 0xA1B2C3D4);
  t.SetDataDword(0x104, 0x99887766);
  t.SetDataDword(0x108, 0x55555555);
  t.Run(1);
  EXPECT_EQ(t.DataDword(0x200), 0xA1B2C3D4u);
  t.Run(3);  // stosw, stosb
  // stosw puts 0x3344 at 0x204 and stosb 0x44 at 0x206; the byte at 0x207 is still 0.
  EXPECT_EQ(t.DataDword(0x204), 0x00443344u);
  t.Run(1);  // lodsd
  EXPECT_EQ(t.Reg(EAX), 0x99887766u);
  t.Run(2);  // lodsw
  EXPECT_EQ(t.Reg(EAX), 0x99885555u);
  t.Run(1);  // lodsb
  EXPECT_EQ(t.Reg(EAX), 0x99885555u);
  EXPECT_EQ(t.Reg(ESI), 0x10Bu);
  EXPECT_EQ(t.cpu().EFLAGS, InitialEflags);  // moves, stores and loads keep the flags
}

TEST(Strings, SourceOverrideReadsCode) {
  Machine1 t(Code({0x2E, 0xA4}));
  t.SetReg(ESI, 8);
  t.SetReg(EDI, 0x40);
  // One step for the CS prefix, one for movsb. The override applies to the source alone: offset 8
  // of the code holds the K of the header's KEME, while the destination stays in data.
  t.Run(2);
  EXPECT_EQ(t.Data(0x40)[0], 'K');
}

TEST(Strings, ComparisonsSetFlagsAndTrace) {
  Machine1 t(Code({0xA7, 0x66, 0xA7}));
  t.p().con.Set(TCmp, true);
  t.SetReg(ESI, 0x100);
  t.SetReg(EDI, 0x200);
  t.SetDataDword(0x100, 0x00010005);
  t.SetDataDword(0x200, 0x00020006);
  t.SetDataDword(0x104, 0xFFFF0007);
  t.SetDataDword(0x204, 0x00000007);
  t.Run(1);
  EXPECT_EQ(t.LogLine(0), "CMP 00010005,00020006\u2192FFFEFFFF");
  EXPECT_TRUE(t.Flag(CF));
  t.Run(2);  // the word form compares the low halves
  EXPECT_EQ(t.LogLine(0), "CMP 00000007,00000007\u219200000000");
  EXPECT_TRUE(t.Flag(ZF));
}

TEST(Strings, StoreFaultsOutsideTheData) {
  Machine1 t(Code({0xAB}), 0x100);
  t.SetReg(EDI, 0xFE);
  t.Run(1);
  // The data ends at 0x100, so of the bytes 0xFE to 0x101 the last two are refused, with one entry
  // each. EDI still moves on by 4.
  EXPECT_EQ(t.LogCount("MemoryWriteProtect:[000F:0000010"), 2);
  EXPECT_EQ(t.Reg(EDI), 0x102u);
}

}  // namespace
}  // namespace zavik::test
