// Two-operand arithmetic and logic, TEST, and INC/DEC of the doubleword registers.
#include "fixture.h"

namespace zavik::test {
namespace {

// Expected results for the instruction handlers, checked by running raw code bytes on a small
// machine. The broad table goes through RunCases, which gives each row a fresh machine and also
// demands that no pause occurred. The other tests drive a Machine1 by hand, because they look at
// data memory, EIP or log lines, where write faults and comparison traces show up. Step counts
// matter throughout: a prefix byte uses up one step of its own, so a prefixed instruction needs
// two.
constexpr uint32_t Flags4 = CF | ZF | SF | OF;

TEST(Arithmetic, RegisterAndAccumulatorForms) {
  // Rows that stop after the register lists leave the flag mask at 0, so only registers are
  // checked. Narrow forms pin which sum the flags come from: 04 FF on AL = 1 expects no flags,
  // from 0x01 + 0xFF = 0x100, while 80 C0 FF expects CF and ZF, because its immediate is extended
  // to 0xFFFFFFFF first.
  RunCases({
      {"add al, 0xFF wraps the byte, flags of 0x100", Code({0x04, 0xFF}), {{EAX, 0x1201}}, {{EAX, 0x1200}}, InitialEflags, Flags4, 0},
      {"add eax, ebx carries", Code({0x01, 0xD8}), {{EAX, 0xFFFFFFFF}, {EBX, 1}}, {{EAX, 0}}, InitialEflags, Flags4, CF | ZF | OF},
      {"sub ax, 1 keeps the upper half", Code({0x66, 0x2D, 0x01, 0x00}), {{EAX, 0x12340000}}, {{EAX, 0x1234FFFF}}, InitialEflags, Flags4, CF | SF, 2},
      {"adc adds the carry", Code({0x11, 0xD8}), {{EAX, 1}, {EBX, 2}}, {{EAX, 4}}, InitialEflags | CF, Flags4, 0},
      {"sbb subtracts the carry", Code({0x19, 0xD8}), {{EAX, 5}, {EBX, 2}}, {{EAX, 2}}, InitialEflags | CF, Flags4, 0},
      {"sbb byte borrow", Code({0x1A, 0xC3}), {{EAX, 0x00}, {EBX, 0x00}}, {{EAX, 0xFF}}, InitialEflags | CF, CF | SF, CF | SF},
      {"and", Code({0x21, 0xD8}), {{EAX, 0xF0F0F0F0}, {EBX, 0x8F00FF00}}, {{EAX, 0x8000F000}}, InitialEflags | CF | OF, Flags4, SF},
      {"or al, imm", Code({0x0C, 0x80}), {{EAX, 0x01}}, {{EAX, 0x81}}, InitialEflags, Flags4, 0},
      {"xor eax, eax", Code({0x31, 0xC0}), {{EAX, 0x1234}}, {{EAX, 0}}, InitialEflags, Flags4, ZF},
      {"xor eax, eax when already 0", Code({0x31, 0xC0}), {{EAX, 0}}, {{EAX, 0}}, InitialEflags | SF, Flags4, ZF},
      {"cmp leaves the operand", Code({0x39, 0xD8}), {{EAX, 5}, {EBX, 6}}, {{EAX, 5}}, InitialEflags, Flags4, CF | SF},
      {"cmp al, imm signed byte overflow", Code({0x3C, 0x01}), {{EAX, 0x80}}, {{EAX, 0x80}}, InitialEflags, Flags4, OF},
      {"sub ecx, [reg form 2B]", Code({0x2B, 0xC8}), {{ECX, 10}, {EAX, 3}}, {{ECX, 7}}},
      {"add ah, bh", Code({0x00, 0xFC}), {{EAX, 0x0100}, {EBX, 0x0200}}, {{EAX, 0x0300}}},
      {"add eax, -1 (0x83)", Code({0x83, 0xC0, 0xFF}), {{EAX, 5}}, {{EAX, 4}}, InitialEflags, Flags4, CF},
      {"add al, -1 (0x80 sign-extends)", Code({0x80, 0xC0, 0xFF}), {{EAX, 1}}, {{EAX, 0}}, InitialEflags, Flags4, CF | ZF},
      {"sub eax, imm32", Code({0x81, 0xE8}) + Le32(0x10), {{EAX, 0x10}}, {{EAX, 0}}, InitialEflags, Flags4, ZF},
      {"and ax, imm16", Code({0x66, 0x81, 0xE0, 0x0F, 0x00}), {{EAX, 0xFFFFFFFF}}, {{EAX, 0xFFFF000F}}, InitialEflags, 0, 0, 2},
      {"cmp eax, imm8", Code({0x83, 0xF8, 0x05}), {{EAX, 5}}, {{EAX, 5}}, InitialEflags, Flags4, ZF},
      {"test eax, ebx", Code({0x85, 0xD8}), {{EAX, 0x80000001}, {EBX, 0x80000000}}, {{EAX, 0x80000001}}, InitialEflags | CF, Flags4, SF},
      {"test al, imm", Code({0xA8, 0x01}), {{EAX, 0x100}}, {{EAX, 0x100}}, InitialEflags, Flags4, ZF},
      {"test ax, imm16", Code({0x66, 0xA9, 0x00, 0x80}), {{EAX, 0x8000}}, {}, InitialEflags, Flags4, 0, 2},
      {"test eax, imm32", Code({0xA9}) + Le32(0x80000000), {{EAX, 0x80000000}}, {}, InitialEflags, Flags4, SF},
      {"inc eax keeps CF", Code({0x40}), {{EAX, 0xFFFFFFFF}}, {{EAX, 0}}, InitialEflags | CF, Flags4, CF | ZF | OF},
      {"inc under 0x66 is still 32-bit", Code({0x66, 0x40}), {{EAX, 0xFFFF}}, {{EAX, 0x10000}}, InitialEflags, 0, 0, 2},
      {"dec ecx", Code({0x49}), {{ECX, 1}}, {{ECX, 0}}, InitialEflags | CF, Flags4, CF | ZF},
      {"dec cx under 0x66", Code({0x66, 0x49}), {{ECX, 0x10000}}, {{ECX, 0x1FFFF}}, InitialEflags, Flags4, OF, 2},
  });
}

TEST(Arithmetic, StoresOnlyWhenTheResultChanges) {
  // cmp byte [eax], 0 and add [eax], al with al = 0: no store, so no fault, into code.
  Machine1 t(Code({0x2E, 0x80, 0x38, 0x00, 0x2E, 0x00, 0x00, 0x2E, 0x09, 0x18, 0x2E, 0x83, 0x20, 0xFF}));
  // EAX is both the address, offset 0 of the code, and through AL the zero that makes the add
  // change nothing.
  t.SetReg(EAX, 0);
  t.SetReg(EBX, 0);
  // Eight steps are four instructions, each behind its own 0x2E prefix.
  t.Run(8);  // cmp, add, or [eax], ebx with ebx = 0, and [eax], -1
  EXPECT_TRUE(t.rig.LogText().empty()) << t.rig.LogText();
  EXPECT_TRUE(t.p().con.Check1[TEmu]);
}

TEST(Arithmetic, AChangedResultIsStoredAndCanFault) {
  Machine1 t(Code({0x00, 0x03, 0x2E, 0x00, 0x00}));  // add [ebx], al; add cs:[eax], al
  t.SetReg(EAX, 0x05);
  t.SetReg(EBX, 0x40);
  t.Data(0x40)[0] = 0xFE;
  // 0xFE + 0x05 is 0x103, of which the byte 0x03 is stored.
  t.Run(1);
  EXPECT_EQ(t.Data(0x40)[0], 0x03);
  // The prefix and the add take one step each. AL is 5, so the code byte would change whatever it
  // holds, and the store is attempted at offset 5, the value of EAX.
  t.Run(2);
  EXPECT_EQ(t.LogCount("MemoryWriteProtect:[0007:00000005]"), 1);
}

TEST(Arithmetic, ImmediateGroupUsesTheWholeImmediateAfterADisplacement) {
  // ModRM 84 with SIB 24 selects ADD on [esp+disp32], so the immediate starts only at byte 7. Its
  // four bytes all differ, which exposes a misplaced or shortened read, and the length is 3 + 4 +
  // 4 = 11.
  Machine1 t(Code({0x81, 0x84, 0x24}) + Le32(0x20) + Le32(0x01020304));
  t.SetReg(ESP, 0x100);
  t.SetDataDword(0x120, 0x10000000);
  t.Run(1);
  EXPECT_EQ(t.DataDword(0x120), 0x11020304u);
  EXPECT_EQ(t.cpu().EIP, CodeStart + 11);
}

}  // namespace
}  // namespace zavik::test

namespace zavik::test {
namespace {

// With the "cmp" toggle on, every subtraction and comparison is traced, whatever its form.
TEST(Arithmetic, EveryComparisonFormIsTraced) {
  struct Row { const char* name; std::string code; long steps; const char* line; };
  // The trace shows operands and difference as doublewords even for byte and word forms: 7 - 8 on
  // bytes reads FFFFFFFF, not FF. Only the row with the 0x66 prefix needs two steps.
  const Row rows[] = {
      {"cmp eax, ebx", Code({0x39, 0xD8}), 1, "CMP 00000005,00000006\u2192FFFFFFFF"},
      {"sub eax, ebx", Code({0x2B, 0xC3}), 1, "CMP 00000005,00000006\u2192FFFFFFFF"},
      {"sbb al, [esi]", Code({0x1A, 0x06}), 1, "CMP 00000005,00000007\u2192FFFFFFFE"},
      {"cmp eax, imm8", Code({0x83, 0xF8, 0x06}), 1, "CMP 00000005,00000006\u2192FFFFFFFF"},
      {"sub byte [esi], imm8", Code({0x80, 0x2E, 0x08}), 1, "CMP 00000007,00000008\u2192FFFFFFFF"},
      {"cmp eax, imm32", Code({0x3D}) + Le32(6), 1, "CMP 00000005,00000006\u2192FFFFFFFF"},
      {"cmp ax, bx", Code({0x66, 0x39, 0xD8}), 2, "CMP 00000005,00000006\u2192FFFFFFFF"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Machine1 t(r.code);
    t.p().con.Set(TCmp, true);
    t.SetReg(EAX, 5);
    t.SetReg(EBX, 6);
    t.SetReg(ESI, 0x40);
    t.Data(0x40)[0] = 7;
    t.Run(r.steps);
    EXPECT_EQ(t.LogCount(r.line), 1) << t.rig.LogText();
    // LogCount matches line starts, so this is a separate line from the CMP one, and it too must
    // appear exactly once.
    EXPECT_EQ(t.LogCount("EFL: 3"), 1);
  }
}

// Operands at the end of the data and through read-only selectors follow the byte rules.
TEST(Arithmetic, OperandsAtTheEdgesFollowTheByteRules) {
  Machine1 t(Code({0x01, 0x03, 0x65, 0x01, 0x03, 0x83, 0x03, 0x01}), 0x100);
  t.SetReg(EBX, 0xFE);  // a doubleword across the end of the data
  t.SetReg(EAX, 0x01010101);
  t.Data(0xFE)[0] = 0x10;
  t.Data(0xFF)[0] = 0x20;
  // The doubleword covers 0xFE to 0x101 while data ends at 0xFF: two bytes are stored and two are
  // refused.
  t.Run(1);
  EXPECT_EQ(t.Data(0xFE)[0], 0x11);
  EXPECT_EQ(t.Data(0xFF)[0], 0x21);
  // The address is cut short on purpose, so that the prefix matches both 00000100 and 00000101.
  EXPECT_EQ(t.LogCount("MemoryWriteProtect:[000F:0000010"), 2);
  // The faults above can stop the machine, so emulation is switched on again and stepping off
  // before the next run.
  t.p().run.SetToggle(TEmu, true);
  t.p().run.SetToggle(TStep, false);
  // This offset lies well inside the data, so a missing store can only come from the GS selector
  // and not from the limit.
  t.SetReg(EBX, 0x10);
  t.Run(2);  // add gs:[ebx], eax: GS writes are dropped
  EXPECT_EQ(t.DataDword(0x10), 0u);
  EXPECT_EQ(t.LogCount("MemoryWriteProtect:["), 2);
  t.SetReg(EBX, 0xFD);
  t.Run(1);  // add dword [0xFD], 1: three bytes inside, one past the end
  EXPECT_EQ(t.Data(0xFD)[0], 0x01);
  // The full address counts one fault from the first add and one from this one.
  EXPECT_EQ(t.LogCount("MemoryWriteProtect:[000F:00000100]"), 2);
}

}  // namespace
}  // namespace zavik::test
