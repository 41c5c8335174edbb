// The gates and the command-list dispatcher.
#include "fixture.h"
#include "services/signals.h"

namespace zavik::test {
namespace {

using Gate = ServicesTest;

TEST_F(Gate, SimpleLibraryInitEndsAtTheListEnd) {
  // Code 0x04 takes one parameter and 0x00 ends the list, so three doublewords are consumed and
  // EBX, the list cursor, ends at 0x100 + 12 = 0x10C.
  Run(0x100, {0x04, 0x100, 0x00});
  EXPECT_TRUE(p().svc.LibraryInited);
  EXPECT_EQ(Ebx(), 0x10Cu);
  EXPECT_TRUE(Emu());
}

// The end code is consumed before the refusal, so the cursor is at 0x104. This stop turns step
// mode on, unlike the pause on a reserved code.
TEST_F(Gate, ListEndBeforeLibraryInitStopsTheRun) {
  Run(0x100, {0x00});
  EXPECT_EQ(TopLine(), "API: No library init, yet.");
  EXPECT_FALSE(Emu());
  EXPECT_TRUE(Step());
  EXPECT_EQ(Ebx(), 0x104u);
}

TEST_F(Gate, EverySelectorOfTheApiGateBehavesAlike) {
  for (int32_t selector : {0xC4, 0xC5, 0xC6, 0xC7}) {
    // Cleared in each round, since the round before has set it and the check would pass without
    // any initialisation. The list is five doublewords, hence 0x100 + 20.
    p().svc.LibraryInited = false;
    Run(0x100, {0x04, 0, 0x0F, 0x1C, 0x00}, selector);
    EXPECT_TRUE(p().svc.LibraryInited) << selector;
    EXPECT_EQ(Ebx(), 0x114u) << selector;
  }
}

TEST_F(Gate, YieldsAfterEveryEighthCommand) {
  Init();
  // Twenty commands without parameters and the list end make 21 codes, so the host gets its turn
  // after the 8th and the 16th only. The count is taken after Init, whose own list must not add to
  // it.
  for (uint32_t i = 0; i < 20; ++i) Poke(0x100 + 4 * i, {0x0F});
  Poke(0x100 + 80, {0x00});
  const int before = host().processEventsCalls;
  Dispatch(0x100);
  EXPECT_EQ(host().processEventsCalls - before, 2);
  EXPECT_EQ(Ebx(), 0x100u + 84);
}

TEST_F(Gate, LogTogglesShowCodesAndParameters) {
  Init();
  // Switched on after Init so that the log holds nothing of the initialising list. Newest is
  // first: from the bottom come the code at 0x200, its parameter at 0x204 and the end code at
  // 0x208.
  p().con.Set(TLog, true);
  p().cpu.InstrCount = 77;
  const int before = host().processEventsCalls;
  Run(0x200, {0x70, 0xABCD, 0x00});
  const std::string log = Log();
  EXPECT_EQ(log,
            "ExecuteAPI:0x0000 [IPS:77]\r\n"
            "[DS:EBX(000F:00000208)]:00000000\r\n"
            "[DS:EBX(000F:00000204)]:0000ABCD\r\n"
            "ExecuteAPI:0x0070 [IPS:77]\r\n"
            "[DS:EBX(000F:00000200)]:00000070\r\n");
  // Two calls for only two codes, so these do not come from the yield after every eighth command.
  EXPECT_EQ(host().processEventsCalls - before, 2);
}

TEST_F(Gate, ReservedCodePausesWithoutStep) {
  Init();
  // Only the code itself is consumed: the two doublewords after it are neither run nor skipped,
  // and EBX stays at 0x104.
  Run(0x100, {0x2C, 0x11, 0x22});
  EXPECT_EQ(p().con.Log.Line(0), "Reserved API Function: [00C7]002C");
  EXPECT_NE(p().con.Log.Line(1).find("EAX:"), std::string::npos);  // the register dump
  EXPECT_FALSE(Emu());
  EXPECT_FALSE(Step());
  EXPECT_EQ(Ebx(), 0x104u);
}

TEST_F(Gate, ReservedCodeWithLogShowsTheTenFollowingDoublewords) {
  Init();
  p().con.Set(TLog, true);
  // The ten doublewords lie at 0x104 to 0x128 and hold 1 to 10; the 11 at 0x12C is left, and EBX
  // points to it. Their heading is logged last, which puts it on top.
  Run(0x100, {0x2C, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0xC4);
  EXPECT_EQ(TopLine(), "Param List (for debug):");
  EXPECT_EQ(p().con.Log.Line(1), "[DS:EBX(000F:00000128)]:0000000A");
  EXPECT_TRUE(LogHas("Reserved API Function: [00C4]002C"));
  EXPECT_EQ(Ebx(), 0x104u + 40);
}

// The selector is refused before the list is read: the cursor does not move and the library stays
// uninitialised, but the machine runs on.
TEST_F(Gate, UndefinedSelectorShowsABoxAndLeavesEbx) {
  Run(0x100, {0x04, 0, 0}, 0x20);
  ASSERT_EQ(host().boxes.size(), 1u);
  EXPECT_EQ(host().boxes[0], "ZAVIK API:定義されていないセレクタです\nSelector:0020");
  EXPECT_EQ(Ebx(), 0x100u);
  EXPECT_FALSE(p().svc.LibraryInited);
  EXPECT_TRUE(Emu());
}

TEST_F(Gate, SystemGateRefusesUnknownCodesAndClearsLog) {
  p().con.Set(TLog, true);
  // The refused code is logged first and then switches "LOG" off, so the end code after it leaves
  // no line. The list still goes on to its end, at 0x108.
  Run(0x100, {0x44, 0x00}, 0xCD);
  ASSERT_EQ(host().boxes.size(), 1u);
  EXPECT_EQ(host().boxes[0], "SYSTEM API:対応していないAPIコードです\n[00CD]00000044");
  EXPECT_FALSE(p().con.Check1[TLog]);
  EXPECT_EQ(Ebx(), 0x108u);
  // It needs no library and logged its code while "LOG" was on.
  EXPECT_TRUE(LogHas("ExecuteAPI:0x0044"));
  EXPECT_FALSE(LogHas("ExecuteAPI:0x0000"));
}

TEST_F(Gate, ListRunningOffTheEndOfDataMemoryEnds) {
  Init();
  const uint32_t size = p().cpu.DataMemory.size;
  // The two commands fill the last 8 bytes, and the end code is the doubleword read at offset
  // size, which leaves the cursor at size + 4.
  Poke(size - 8, {0x0F, 0x1C});
  Dispatch(size - 8);
  // Past the end every doubleword reads 0: the list end.
  EXPECT_EQ(Ebx(), size + 4);
  EXPECT_TRUE(Emu());
  // A list that starts far outside the array ends at once as well.
  Dispatch(0x7FFFFFF0);
  EXPECT_EQ(Ebx(), 0x7FFFFFF4u);
  EXPECT_FALSE(p().Ended());
}

TEST_F(Gate, InlineStringThatWouldMoveTheCursorBackEndsTheProgram) {
  // PutString at 0x100: code, options, column, row, box, fore, back, [base], length.
  struct Case {
    const char* what;
    uint32_t options, length;
  };
  // Characters of four bytes make 0x40000000 come to 2^32, which is 0 in 32 bits, and 0x7FFFFFFF
  // come to 0xFFFFFFFC, a step of -4. Without the check the cursor would stand still or go back,
  // and the list could repeat forever.
  const Case cases[] = {
      {"negative length, doubleword characters", 0x0000, 0xFFFFFFF8},
      {"negative length, byte characters", 0x1000, 0xFFFFFFFF},
      {"length whose bytes wrap to 0", 0x0000, 0x40000000},
      {"length whose bytes wrap past the start", 0x0000, 0x7FFFFFFF},
      {"pairs past the end of the address space", 0x2000, 0x7FFFFFFF},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case ends its program, so each needs a player of its own, with the library initialised
    // anew.
    Rig fresh(TempFile("case" + std::to_string(n++) + ".bin", ImageWithCode("\xEB\xFE")));
    Player& q = fresh.p();
    PokeInto(q, 0xF000, {0x04, 0, 0x00});
    q.cpu.Regs[EBX] = 0xF000;
    q.Enter([&] { ApiDispatch(q, 0xC7); });
    // With either of these option bits a base doubleword precedes the length. The cursor then
    // stops after nine doublewords, at 0x124, instead of eight, at 0x120.
    const bool based = (c.options & 0x3000) != 0;
    if (based)
      PokeInto(q, 0x100, {0x40, c.options, 0, 0, 0, 0, 0, 0, c.length, 0x00});
    else
      PokeInto(q, 0x100, {0x40, c.options, 0, 0, 0, 0, 0, c.length, 0x00});
    q.cpu.Regs[EBX] = 0x100;
    q.Enter([&] { ApiDispatch(q, 0xC7); });
    EXPECT_TRUE(q.Ended());
    EXPECT_EQ(q.ExitStatus(), 1);
    ASSERT_FALSE(fresh.host.boxes.empty());
    EXPECT_EQ(fresh.host.boxes.back().rfind("コマンドリストを続けられません\n", 0), 0u) << fresh.host.boxes.back();
    // The cursor has not moved past the length.
    EXPECT_EQ(static_cast<uint32_t>(q.cpu.Regs[EBX]), based ? 0x124u : 0x120u);
  }
}

TEST_F(Gate, SystemListPastItsBoundEndsTheProgram) {
  // Unknown codes, each a box, up to the bound and one more.
  Init();
  const uint32_t words = static_cast<uint32_t>(MaxSystemCommandsPerDispatch) + 1;
  // Poking past data memory throws, so the whole list with its end code has to fit.
  ASSERT_LT(0x100 + 4 * (words + 1), p().cpu.DataMemory.size);
  for (uint32_t i = 0; i < words; ++i) Poke(0x100 + 4 * i, {0x77});
  Poke(0x100 + 4 * words, {0x00});
  Dispatch(0x100, 0xCC);
  EXPECT_TRUE(p().Ended());
  EXPECT_EQ(p().ExitStatus(), 1);
  // With a bound of N, the N unknown codes give N boxes and the last box is the error. The code
  // past the bound is therefore not run.
  EXPECT_EQ(host().boxes.size(), static_cast<size_t>(MaxSystemCommandsPerDispatch) + 1);
  EXPECT_EQ(host().boxes.back().rfind("コマンドリストを続けられません\n", 0), 0u) << host().boxes.back();
  // A list just within the bound ends at its end.
  Rig fresh(TempFile("within.bin", ImageWithCode("\xEB\xFE")));
  Player& q = fresh.p();
  // N unknown codes and the end code: the end itself does not exceed the bound.
  for (uint32_t i = 0; i + 1 < words; ++i) PokeInto(q, 0x100 + 4 * i, {0x77});
  PokeInto(q, 0x100 + 4 * (words - 1), {0x00});
  q.cpu.Regs[EBX] = 0x100;
  q.Enter([&] { ApiDispatch(q, 0xCC); });
  EXPECT_FALSE(q.Ended());
}

TEST_F(Gate, ReturnPendingRestoresTheFrameWhenTheDispatchEnds) {
  Init();
  Machine& m = p().cpu;
  // Distinct values, so that a register restored from the wrong place in the frame shows. The
  // order is EAX, ECX, EDX, EBX, ESP, EBP, ESI, EDI.
  m.Regs = {1, 2, 3, 4, 0x8000, 6, 7, 8};
  m.SegRegs = {15, 7, 15, 15, 14, 13};
  m.EIP = 0x1234;
  m.EFLAGS = 0x0ED7;
  p().svc.SignalBuffer.Pending = 1;
  p().svc.HandlerCredit = -1;
  p().svc.HandlerEip = 0x500;
  p().svc.HandlerCs = 7;
  p().Enter([&] { SignalDeliveryStep(p()); });
  ASSERT_EQ(m.Regs[ESP], 0x8000 - 60);
  EXPECT_EQ(m.EIP, 0x500u);
  // The handler changes registers, then acknowledges with return (options 0x80).
  m.Regs = {0, 0, 0, 0, 0x8000 - 60, 0, 0, 0};
  m.SegRegs = {12, 7, 15, 12, 12, 12};
  m.EFLAGS = 0x2;
  // EBX serves as the cursor until the list ends, so the frame's EBX must be put back after that
  // or the cursor would replace it.
  Run(0x300, {0x18, 0x80, 1, 0, 0x00});
  EXPECT_EQ(m.Regs[EAX], 1);
  EXPECT_EQ(m.Regs[ECX], 2);
  EXPECT_EQ(m.Regs[EDX], 3);
  EXPECT_EQ(m.Regs[EBX], 4);  // the saved EBX, not the list cursor
  EXPECT_EQ(m.Regs[ESP], 0x8000);
  EXPECT_EQ(m.Regs[EBP], 6);
  EXPECT_EQ(m.Regs[ESI], 7);
  EXPECT_EQ(m.Regs[EDI], 8);
  EXPECT_EQ(m.SegRegs, (std::array<int32_t, 6>{15, 7, 15, 15, 14, 13}));
  EXPECT_EQ(m.EIP, 0x1234u);
  EXPECT_EQ(m.EFLAGS, 0x0ED7u);
  EXPECT_FALSE(p().svc.ReturnPending);
  EXPECT_EQ(p().svc.SignalBuffer.Pending, 0);
}

}  // namespace
}  // namespace zavik::test
