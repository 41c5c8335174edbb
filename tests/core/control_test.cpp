// Jumps, calls, returns, loops, SETcc and the far calls through the system-call gate.
#include "fixture.h"

namespace zavik::test {
namespace {

// Where a conditional jump lands for each condition and flag state.
TEST(Control, ConditionsOfJccAndSetcc) {
  struct Row { int opcode; uint32_t flags; bool taken; };
  const Row rows[] = {
      {0x70, OF, true}, {0x71, OF, false}, {0x72, CF, true}, {0x73, CF, false},
      {0x74, ZF, true}, {0x75, ZF, false}, {0x75, 0, true}, {0x76, CF, true}, {0x76, ZF, true},
      {0x77, 0, true}, {0x77, CF, false}, {0x78, SF, true}, {0x79, SF, false},
      {0x7C, SF, true}, {0x7C, SF | OF, false}, {0x7C, OF, true}, {0x7D, SF | OF, true},
      {0x7E, ZF, true}, {0x7E, SF, true}, {0x7E, SF | OF, false}, {0x7F, 0, true}, {0x7F, SF, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.opcode) + " flags " + std::to_string(r.flags));
    {  // rel8
      Machine1 t(Code({r.opcode, 0x10}));
      t.cpu().EFLAGS = InitialEflags | r.flags;
      t.Run(1);
      EXPECT_EQ(t.cpu().EIP, CodeStart + (r.taken ? 0x12 : 2));
    }
    {  // rel32, negative
      Machine1 t(Code({0x0F, r.opcode + 0x10}) + Le32(0xFFFFFFF0));
      t.cpu().EFLAGS = InitialEflags | r.flags;
      t.Run(1);
      EXPECT_EQ(t.cpu().EIP, CodeStart + (r.taken ? 6 - 0x10 : 6));
    }
    {  // SETcc al
      Machine1 t(Code({0x0F, r.opcode + 0x20, 0xC0}));
      t.cpu().EFLAGS = InitialEflags | r.flags;
      t.SetReg(EAX, 0x12345678);
      t.Run(1);
      EXPECT_EQ(t.Reg(EAX), 0x12345600u | (r.taken ? 1 : 0));
      EXPECT_EQ(t.cpu().EIP, CodeStart + 3);
    }
  }
}

TEST(Control, JumpsCallsAndReturns) {
  Machine1 t(Code({0xE8}) + Le32(5) +            // 24: call 34
             Code({0xE9}) + Le32(0x100) +        // 29: jmp far away
             Code({0xB8}) + Le32(7) +            // 34: mov eax, 7
             Code({0xC3}));                      // 39: ret
  t.SetReg(ESP, 0x800);
  t.Run(1);
  EXPECT_EQ(t.cpu().EIP, 34u);
  EXPECT_EQ(t.DataDword(0x7FC), 29u);
  t.Run(2);
  EXPECT_EQ(t.cpu().EIP, 29u);
  EXPECT_EQ(t.Reg(ESP), 0x800u);
  t.Run(1);
  EXPECT_EQ(t.cpu().EIP, 34u + 0x100);
}

TEST(Control, IndirectAndFarJumps) {
  Machine1 t(Code({0xFF, 0xD3, 0x90, 0xFF, 0x23, 0xEA}) + Le32(0x1000) + Code({0x07, 0x00}));
  t.SetReg(ESP, 0x800);
  t.SetReg(EBX, 27);  // call ebx: to the jmp [ebx] at 27
  t.Run(1);
  EXPECT_EQ(t.cpu().EIP, 27u);
  EXPECT_EQ(t.DataDword(0x7FC), 26u);
  t.SetDataDword(27, 29);  // jmp [ebx]: to the far jump at 29
  t.Run(1);
  EXPECT_EQ(t.cpu().EIP, 29u);
  t.cpu().SegRegs[CS] = 0x55;
  t.Run(1);
  EXPECT_EQ(t.cpu().EIP, 0x1000u);
  EXPECT_EQ(t.cpu().SegRegs[CS], 7);
}

TEST(Control, CountedLoops) {
  struct Row { int opcode; uint32_t ecx, flags; bool taken; uint32_t ecxOut; };
  const Row rows[] = {
      {0xE2, 1, 0, false, 0}, {0xE2, 0, 0, true, 0xFFFFFFFF}, {0xE2, 5, 0, true, 4},
      {0xE1, 5, ZF, true, 4}, {0xE1, 5, 0, false, 4}, {0xE0, 5, 0, true, 4}, {0xE0, 5, ZF, false, 4},
      {0xE3, 0, 0, true, 0}, {0xE3, 1, 0, false, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.opcode);
    Machine1 t(Code({r.opcode, 0xFE}));
    t.SetReg(ECX, r.ecx);
    t.cpu().EFLAGS = InitialEflags | r.flags;
    t.Run(1);
    EXPECT_EQ(t.cpu().EIP, r.taken ? CodeStart : CodeStart + 2);
    EXPECT_EQ(t.Reg(ECX), r.ecxOut);
  }
}

// The far call through memory: a gate selector reaches the dispatcher, a small selector
// is a real far call.
TEST(Control, FarCallThroughMemory) {
  Machine1 t(Code({0xFF, 0x1D}) + Le32(0x40) + Code({0x90}));
  t.SetReg(ESP, 0x800);
  t.SetDataDword(0x40, 0x1234);
  t.SetDataDword(0x44, 0x0F);
  t.Run(1);
  EXPECT_EQ(t.cpu().EIP, 0x1234u);
  EXPECT_EQ(t.cpu().SegRegs[CS], 0x0F);
  EXPECT_EQ(t.DataDword(0x7FC), 7u);           // CS first
  EXPECT_EQ(t.DataDword(0x7F8), CodeStart + 6);  // then the return offset
}

TEST(Control, FarCallThroughMemoryToTheGateCallsTheDispatcher) {
  Machine1 t(Code({0xFF, 0x1D}) + Le32(0x40) + Code({0x40}));
  t.p().con.Set(TLog, true);  // the dispatcher logs what it runs
  t.SetReg(ESP, 0x800);
  t.SetReg(EBX, 0x100);       // an empty command list
  t.SetDataDword(0x44, 0xC7);
  t.Run(1);
  EXPECT_EQ(t.cpu().EIP, CodeStart + 6);
  EXPECT_EQ(t.Reg(ESP), 0x800u);  // nothing pushed
  EXPECT_FALSE(t.rig.LogText().empty());
}

}  // namespace
}  // namespace zavik::test
