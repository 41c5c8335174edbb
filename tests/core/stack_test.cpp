// Stack instructions: every access a doubleword through SS:ESP.
#include "fixture.h"

namespace zavik::test {
namespace {

constexpr uint32_t Top = 0x1000;

TEST(Stack, PushesAndPops) {
  Machine1 t(Code({0x54,                 // push esp
                   0x6A, 0xFF,           // push -1
                   0x68}) + Le32(0x11223344) +  // push imm32
             Code({0x1E,                 // push ds
                   0x9C,                 // pushfd
                   0x5B,                 // pop ebx (the flags)
                   0x07,                 // pop es (15)
                   0x59,                 // pop ecx
                   0x5A,                 // pop edx
                   0x5C}));              // pop esp
  t.SetReg(ESP, Top);
  t.Run(5);
  EXPECT_EQ(t.DataDword(Top - 4), Top);
  EXPECT_EQ(t.DataDword(Top - 8), 0xFFFFFFFFu);
  EXPECT_EQ(t.DataDword(Top - 12), 0x11223344u);
  EXPECT_EQ(t.DataDword(Top - 16), 15u);
  EXPECT_EQ(t.Reg(ESP), Top - 20);
  t.cpu().SegRegs[ES] = 0;
  t.Run(5);
  EXPECT_EQ(t.Reg(EBX), InitialEflags);
  EXPECT_EQ(t.cpu().SegRegs[ES], 15);
  EXPECT_EQ(t.Reg(ECX), 0x11223344u);
  EXPECT_EQ(t.Reg(EDX), 0xFFFFFFFFu);
  EXPECT_EQ(t.Reg(ESP), Top);  // pop esp: the value read
}

TEST(Stack, PushAllAndPopAllRestoreEveryRegister) {
  Machine1 t(Code({0x60, 0x31, 0xC0, 0x31, 0xDB, 0x89, 0xC4, 0x61}));  // pushad; clobber; mov esp, eax; popad
  for (int r = EAX; r <= EDI; ++r) t.SetReg(r, 0x100 * (r + 1));
  t.SetReg(ESP, Top);
  t.Run(1);
  EXPECT_EQ(t.DataDword(Top - 20), Top);  // the ESP slot: ESP of before
  t.Run(3);
  t.SetReg(ESP, Top - 32);
  t.Run(1);
  for (int r = EAX; r <= EDI; ++r) {
    if (r != ESP) {
      EXPECT_EQ(t.Reg(r), 0x100u * (r + 1)) << r;
    }
  }
  EXPECT_EQ(t.Reg(ESP), Top);
}

TEST(Stack, PopfdLoadsAll32Bits) {
  Machine1 t(Code({0x9D}));
  t.SetReg(ESP, Top);
  t.SetDataDword(Top, 0xFFFFFFFF);
  t.Run(1);
  EXPECT_EQ(t.cpu().EFLAGS, 0xFFFFFFFFu);
}

TEST(Stack, LeaveAndPopToMemory) {
  Machine1 t(Code({0xC9, 0x8F, 0x04, 0x24, 0xFF, 0x34, 0x24, 0xFE, 0x34, 0x24}));
  // leave; pop [esp]; push dword [esp]; push byte [esp] (0xFE /6)
  t.SetReg(ESP, Top);
  t.SetReg(EBP, Top + 8);
  t.SetDataDword(Top + 8, 0x2222);       // saved EBP
  t.SetDataDword(Top + 12, 0x4433);      // then popped into [esp]
  t.Run(1);
  EXPECT_EQ(t.Reg(EBP), 0x2222u);
  EXPECT_EQ(t.Reg(ESP), Top + 12);
  t.Run(1);
  EXPECT_EQ(t.DataDword(Top + 12), 0x4433u);  // written at the ESP of before the pop
  EXPECT_EQ(t.Reg(ESP), Top + 16);
  t.SetDataDword(Top + 16, 0x9988);
  t.Run(1);
  EXPECT_EQ(t.DataDword(Top + 12), 0x9988u);
  t.Run(1);
  EXPECT_EQ(t.DataDword(Top + 8), 0x88u);
}

TEST(Stack, PushBelowTheDataFaultsAndStillMovesEsp) {
  Machine1 t(Code({0x50, 0x90}));
  t.SetReg(ESP, 2);
  t.Run(1);
  EXPECT_EQ(t.Reg(ESP), 0xFFFFFFFEu);
  EXPECT_EQ(t.LogCount("MemoryWriteProtect:[000F:FFFFFFF"), 2);
  EXPECT_FALSE(t.p().con.Check1[TEmu]);
}

}  // namespace
}  // namespace zavik::test
