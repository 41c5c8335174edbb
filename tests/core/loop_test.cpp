// The execution loop: prefixes and their lifetime, repetition, single step, pause, the
// jump to itself, the compressed-image stop, the caption and the watchdog.
#include "fixture.h"

namespace zavik::test {
namespace {

std::string Caption(Player& p) { return p.con.Caption; }

TEST(Prefixes, APrefixIsAnInstructionOfItsOwn) {
  // Run(2) covers the 0x66 byte and the mov, which are two steps. The nop is not reached.
  Machine1 t(Code({0x66, 0x89, 0xD8, 0x90}));  // mov ax, bx
  t.SetReg(EAX, 0x11112222);
  t.SetReg(EBX, 0x33334444);
  t.Run(2);
  EXPECT_EQ(t.Reg(EAX), 0x11114444u);
  EXPECT_EQ(t.cpu().InstrCount, 2);
  EXPECT_EQ(t.cpu().EipTraceNext, 2);
  EXPECT_EQ(t.cpu().EipTrace[0], CodeStart);
  EXPECT_EQ(t.cpu().EipTrace[1], CodeStart + 1);
  // The operand-size prefix must outlive its own step but not the instruction after it, or every
  // later instruction would work on words.
  EXPECT_EQ(t.cpu().OpSizePrefix, 0);
}

TEST(Prefixes, SteppingTakesOneStepPerPrefixByte) {
  Machine1 t(Code({0x66, 0x89, 0xD8, 0x90}));
  t.p().run.SetToggle(TStep, true);
  t.Tick();
  EXPECT_EQ(t.cpu().InstrCount, 1);
  // The log lists the newest entry first. The bytes start at the step's own address, so the second
  // entry begins with 89.
  EXPECT_EQ(t.LogLine(0), "STEP : 6689D890000000000000 OpCode");
  // A step switches TEmu off, so it has to be set again before the next tick runs anything.
  t.p().run.SetToggle(TEmu, true);
  t.Tick();
  EXPECT_EQ(t.cpu().InstrCount, 2);
  EXPECT_EQ(t.LogLine(0), "STEP : 89D89000000000000000 OpCode");
  EXPECT_EQ(t.LogCount("STEP : "), 2);
  // EIP is the mov at CodeStart + 1 = 0x19, NEW is 0x1B after its two bytes, and IPS counts both
  // steps.
  EXPECT_EQ(t.LogLine(5), "EIP:00000019 NEW:0000001B LIST:FFFFFFD1 IPS:0000000002");
}

TEST(Prefixes, OverrideAndOperandSizeApplyToTheNextInstructionOnly) {
  // mov eax, es:[ebx] with ES pointing elsewhere; then mov eax, [ebx] reads DS again.
  Machine1 t(Code({0x26, 0x66, 0x8B, 0x03, 0x8B, 0x0B}));
  // EBX = 8 serves both loads, so only the selector decides which memory is read. The first load
  // replaces AX and keeps the FFFF above it.
  t.cpu().SegRegs[ES] = 7;  // code: reads the image header
  t.SetReg(EBX, 8);
  t.SetDataDword(8, 0xDDCCBBAA);
  t.SetReg(EAX, 0xFFFFFFFF);
  t.Run(4);
  EXPECT_EQ(t.Reg(EAX), 0xFFFF454Bu);  // "KE" of "KEME" through ES, a word
  EXPECT_EQ(t.Reg(ECX), 0xDDCCBBAAu);
}

TEST(Prefixes, AddressSizeEndsTheProgram) {
  Machine1 t(Code({0x67, 0x8B, 0x03}));
  t.Run(1);
  EXPECT_TRUE(t.p().Ended());
  EXPECT_EQ(t.p().ExitStatus(), 1);
  EXPECT_NE(t.p().EndReason().find("unsupported instruction 67"), std::string::npos) << t.p().EndReason();
  ASSERT_EQ(t.rig.host.boxes.size(), 1u);
  EXPECT_EQ(t.rig.host.boxes[0], "address size error. not support 16bit address.");
}

// Repetition: each iteration is an instruction of its own.
TEST(Repeat, MovsbRepeatsEcxTimes) {
  Machine1 t(Code({0xFC, 0xF3, 0xA4, 0x90}));
  t.SetReg(ECX, 3);
  t.SetReg(ESI, 0x100);
  t.SetReg(EDI, 0x200);
  std::memcpy(t.Data(0x100), "abcd", 4);
  // One step for cld, one for the prefix and one for each of the three bytes moved.
  t.Run(1 + 1 + 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(t.Data(0x200)), 4), std::string("abc\0", 4));
  EXPECT_EQ(t.Reg(ECX), 0u);
  EXPECT_EQ(t.Reg(ESI), 0x103u);
  EXPECT_EQ(t.Reg(EDI), 0x203u);
  // movsb compares nothing, yet ZF ends up set after a repetition under F3.
  EXPECT_TRUE(t.Flag(ZF));
  EXPECT_EQ(t.cpu().EIP, CodeStart + 3);
  EXPECT_EQ(t.cpu().InstrCount, 5);
  EXPECT_EQ(t.cpu().RepPrefix, 0);
}

TEST(Repeat, ZeroCountDoesNothing) {
  for (const int prefix : {0xF2, 0xF3}) {
    Machine1 t(Code({prefix, 0xA4, 0x90}));
    t.SetReg(ESI, 0x100);
    t.SetReg(EDI, 0x200);
    t.Data(0x100)[0] = 'x';
    // With ECX at zero the string opcode still takes one step, which only moves EIP past it.
    // Otherwise the guest would stay on it.
    t.Run(2);
    EXPECT_EQ(t.Data(0x200)[0], 0);
    EXPECT_EQ(t.Reg(ECX), 0u);
    EXPECT_EQ(t.Reg(ESI), 0x100u);
    // ZF follows the prefix here, not a comparison: set under F3, clear under F2.
    EXPECT_EQ(t.Flag(ZF), prefix == 0xF3);
    EXPECT_EQ(t.cpu().EIP, CodeStart + 2);
    EXPECT_EQ(t.cpu().RepPrefix, 0);
  }
}

TEST(Repeat, RepeCmpsStopsAtTheFirstDifference) {
  struct Row { const char* b; uint32_t ecx, iterations; };
  // "abX" and "abc" both run ECX down to 0, and only ZF tells a difference in the last byte from a
  // full match. "aXc" stops after two iterations and leaves ECX at 1.
  const Row rows[] = {{"abX", 0, 3}, {"aXc", 1, 2}, {"abc", 0, 3}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.b);
    Machine1 t(Code({0xF3, 0xA6, 0x90}));
    t.SetReg(ECX, 3);
    t.SetReg(ESI, 0x100);
    t.SetReg(EDI, 0x200);
    std::memcpy(t.Data(0x100), "abc", 3);
    std::memcpy(t.Data(0x200), r.b, 3);
    t.Run(1 + r.iterations);
    EXPECT_EQ(t.cpu().EIP, CodeStart + 2);
    EXPECT_EQ(t.Reg(ECX), r.ecx);
    EXPECT_EQ(t.Flag(ZF), std::string(r.b) == "abc");
    // EDI has already moved past the differing byte when the repetition stops.
    EXPECT_EQ(t.Reg(EDI), 0x200 + r.iterations);
  }
}

TEST(Repeat, RepneScasbFindsTheTerminator) {
  Machine1 t(Code({0xF2, 0xAE, 0x90}));
  // AH is 0x12 while AL is 0, so the scan finds the terminator only if it compares AL alone.
  t.SetReg(EAX, 0x1200);
  t.SetReg(ECX, 0xFFFFFFFF);
  t.SetReg(EDI, 0x300);
  std::memcpy(t.Data(0x300), "hello", 6);
  t.Run(1 + 6);
  EXPECT_EQ(t.cpu().EIP, CodeStart + 2);
  EXPECT_TRUE(t.Flag(ZF));
  EXPECT_EQ(t.Reg(EDI), 0x306u);
  // ECX ends at FFFFFFF9. Its complement is 6, the bytes scanned, and one less is the length of
  // "hello".
  EXPECT_EQ(t.Reg(ECX), 0xFFFFFFFFu - 6);
}

TEST(Repeat, RepeatPrefixBeforeOtherOpcodesIsIgnored) {
  Machine1 t(Code({0xF3, 0x90, 0x40}));
  t.cpu().EFLAGS = InitialEflags;
  // ECX is nonzero so that a repetition started by mistake on the nop would show as a lower count.
  t.SetReg(ECX, 5);
  t.Run(3);
  EXPECT_FALSE(t.Flag(ZF));
  EXPECT_EQ(t.Reg(ECX), 5u);
  EXPECT_EQ(t.Reg(EAX), 1u);
  EXPECT_EQ(t.cpu().InstrCount, 3);
}

TEST(Repeat, PrefixesEndWithTheRepetition) {
  // 66 F3 AB: rep stosw; then mov eax, imm32 must take a doubleword.
  Machine1 t(Code({0x66, 0xF3, 0xAB, 0xB8}) + Le32(0x12345678) + Code({0x90}));
  t.SetReg(EAX, 0xBEEF);
  t.SetReg(ECX, 2);
  t.SetReg(EDI, 0x40);
  // Two prefixes, two stosw elements and the mov. If 0x66 were still active, the mov would take
  // only 0x5678 and end two bytes early.
  t.Run(2 + 2 + 1);
  EXPECT_EQ(t.DataDword(0x40), 0xBEEFBEEFu);
  EXPECT_EQ(t.Reg(EDI), 0x44u);
  EXPECT_EQ(t.Reg(EAX), 0x12345678u);
  EXPECT_EQ(t.cpu().EIP, CodeStart + 8);
}

TEST(Repeat, ARepetitionSpansTicks) {
  Machine1 t(Code({0xF3, 0xAA, 0xEB, 0xFE}));
  t.SetReg(EAX, 0x5A);
  t.SetReg(ECX, 12000);
  t.SetReg(EDI, 0x1000);
  t.Tick();
  // The tick budget is 5000 steps and the prefix uses one, which leaves 4999 stores and ECX at
  // 7001.
  EXPECT_EQ(t.Reg(ECX), 12000u - 4999);
  // The remaining 7001 elements need two more ticks, and after that the jump to itself ends each
  // tick early.
  t.rig.Ticks(3);
  EXPECT_EQ(t.Reg(ECX), 0u);
  EXPECT_EQ(t.Data(0x1000 + 11999)[0], 0x5A);
  EXPECT_EQ(t.Data(0x1000 + 12000)[0], 0);
  EXPECT_EQ(t.cpu().EIP, CodeStart + 2);
}

TEST(Repeat, AFaultPausesTheRepetitionAfterTheElement) {
  Machine1 t(Code({0xF3, 0xAA, 0x90}), 0x100);
  t.SetReg(ECX, 4);
  t.SetReg(EDI, 0xFE);
  t.Tick();
  EXPECT_EQ(t.LogCount("MemoryWriteProtect:[000F:00000100]"), 1);
  // The faulting element is also counted down: 4 becomes 1 after three elements, so a restart does
  // not try it again.
  EXPECT_EQ(t.Reg(ECX), 1u);  // two stored, the third faulted
  EXPECT_EQ(t.cpu().EIP, CodeStart + 1);  // the repetition goes on when restarted
  t.p().run.SetToggle(TEmu, true);
  // A write fault leaves step mode on, so it is switched off here for a normal restart.
  t.p().run.SetToggle(TStep, false);
  t.Tick();
  EXPECT_EQ(t.Reg(ECX), 0u);
  EXPECT_EQ(t.LogCount("MemoryWriteProtect:["), 2);
}

TEST(Pause, EmuOffRunsNothingAndShowsTheConsole) {
  // The loop raises EAX on every pass, so even a few instructions run while paused would show.
  Machine1 t(Code({0x40, 0xEB, 0xFD}));
  t.Tick();
  const std::string caption = Caption(t.p());
  t.p().run.SetToggle(TEmu, false);
  t.rig.host.SetConsoleVisible(false);
  const uint32_t eax = t.Reg(EAX);
  t.Tick();
  EXPECT_EQ(t.Reg(EAX), eax);
  EXPECT_EQ(Caption(t.p()), caption);
  EXPECT_TRUE(t.rig.host.ConsoleVisible());
}

TEST(JumpToItself, EndsTheTickUncounted) {
  Machine1 t(Code({0x40, 0xEB, 0xFE}));
  t.Tick();
  EXPECT_EQ(t.cpu().InstrCount, 1);
  EXPECT_EQ(t.Reg(EAX), 1u);
  // The count covers only the inc, while the address shown is that of the jump, CodeStart + 1.
  EXPECT_EQ(Caption(t.p()), "Quenlo [ips:1] (00000019)");
  t.rig.Ticks(10);
  EXPECT_EQ(t.cpu().InstrCount, 1);
  // The first tick traces the inc and the jump, and the ten later ticks trace one jump each: 2 +
  // 10 = 12. The jump is traced although it is not counted.
  EXPECT_EQ(t.cpu().EipTraceNext, 12);  // one traced instruction per tick
}

TEST(JumpToItself, AConditionalOneSpendsTheBudget) {
  // With ZF set, jz goes back to itself forever. Only the unconditional form ends the tick early,
  // so this one is counted up to the full budget.
  Machine1 t(Code({0x74, 0xFE}));
  t.cpu().EFLAGS |= ZF;
  t.Tick();
  EXPECT_EQ(t.cpu().InstrCount, DefaultTickBudget);
  EXPECT_EQ(Caption(t.p()), "Quenlo [ips:5000] (00000018)");
}

TEST(Stops, UndefinedOpcodeLogsPanicAndResumesAfterIt) {
  Machine1 t(Code({0xD9, 0x40, 0x40, 0xEB, 0xFE}));
  t.Tick();
  EXPECT_EQ(t.LogLine(0), "PANIC : D94040EBFE00 OpCode");
  EXPECT_EQ(t.LogLine(5), "EIP:00000018 NEW:00000019 LIST:FFFFFFD0 IPS:0000000000");
  EXPECT_FALSE(t.p().con.Check1[TEmu]);
  // Unlike a write fault or a breakpoint, an undefined opcode leaves step mode off, so the restart
  // runs on freely.
  EXPECT_FALSE(t.p().con.Check1[TStep]);
  t.p().run.SetToggle(TEmu, true);
  t.Tick();
  // Only D9 itself was skipped. Taking the next byte as its operand would have lost one inc.
  EXPECT_EQ(t.Reg(EAX), 2u);  // 0x40 0x40 run as instructions
}

TEST(Stops, UndefinedTwoByteOpcodeSkipsBothBytes) {
  Machine1 t(Code({0x0F, 0x0B, 0x40}));
  t.Run(2);
  EXPECT_EQ(t.LogLine(0), "PANIC : 0F0B40000000 OpCode");
  t.p().run.SetToggle(TEmu, true);
  t.Run(1);
  // Had only 0F been skipped, 0B 40 00 would have run as an or instruction and the inc would be
  // lost.
  EXPECT_EQ(t.Reg(EAX), 1u);
}

TEST(Stops, EveryUndefinedFirstByteTakesThePanicPath) {
  const int undefined[] = {0x27, 0x2F, 0x37, 0x3F, 0x62, 0x63, 0x6C, 0x6D, 0x6E, 0x6F, 0x9B, 0x9E,
                           0x9F, 0xC2, 0xC4, 0xC5, 0xCA, 0xCB, 0xCD, 0xCE, 0xCF, 0xD4, 0xD5, 0xD6,
                           0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE4, 0xE5, 0xE6,
                           0xE7, 0xF0, 0xF1, 0xF5};
  for (const int opcode : undefined) {
    SCOPED_TRACE(opcode);
    Machine1 t(Code({opcode}));
    t.Run(1);
    EXPECT_EQ(t.LogCount("PANIC : "), 1);
    // EIP moves on by one byte whatever length the instruction has on a real x86 processor.
    EXPECT_EQ(t.cpu().EIP, CodeStart + 1);
  }
}

TEST(Stops, BreakpointPausesInStepMode) {
  Machine1 t(Code({0xCC, 0x40, 0x40}));
  t.Tick();
  EXPECT_EQ(t.LogLine(0), "DEBUG Opration.");
  EXPECT_EQ(t.cpu().EIP, CodeStart + 1);
  t.p().run.SetToggle(TEmu, true);
  // The breakpoint has switched step mode on, so this tick runs one inc, logs it and pauses before
  // the second.
  t.Tick();
  EXPECT_EQ(t.Reg(EAX), 1u);
  EXPECT_EQ(t.LogLine(0), "STEP : 40400000000000000000 OpCode");
  EXPECT_FALSE(t.p().con.Check1[TEmu]);
}

TEST(Stops, CompressedImageStopIsNotCounted) {
  Machine1 t(Code({0x40, 0xFF, 0xFF, 0x40}));
  t.Tick();
  ASSERT_EQ(t.rig.host.boxes.size(), 1u);
  // The box says that compressed executables are not supported.
  EXPECT_EQ(t.rig.host.boxes[0], "圧縮実行ファイルには対応していません。");
  EXPECT_EQ(t.LogLine(0), "Opcode Error: FFFF4000000000000000 OpCode");
  EXPECT_EQ(t.cpu().InstrCount, 1);
  // EIP passes both FF bytes although the stop is not counted, so the caption shows one
  // instruction but address 0x1B.
  EXPECT_EQ(t.cpu().EIP, CodeStart + 3);
  EXPECT_EQ(Caption(t.p()), "Quenlo [ips:1] (0000001B)");
  EXPECT_FALSE(t.p().con.Check1[TEmu]);
  EXPECT_EQ(t.LogCount("STEP : "), 0);
}

TEST(Stops, HaltKeepsRunning) {
  Machine1 t(Code({0xF4, 0x40, 0xEB, 0xFC}));
  t.Tick();
  EXPECT_TRUE(t.p().con.Check1[TEmu]);
  // One round is hlt, inc and jmp, so a budget of 5000 allows well over 1000 rounds. A hlt that
  // ended the tick would allow at most one.
  EXPECT_GT(t.Reg(EAX), 1000u);
}

TEST(Stops, ApiToggleLogsTheCallAndPausesAfterIt) {
  Machine1 t(Code({0x40, 0x9A, 0x12, 0x34, 0x56, 0x78, 0xC7, 0x00, 0x40}));
  t.p().run.SetToggle(TApi, true);
  t.Tick();
  EXPECT_EQ(t.LogCount("APICALL : 9A12345678C700 OpCode"), 1);
  // The far call is seven bytes long: the opcode, a four-byte offset and a two-byte selector. With
  // the inc before it, that makes 8.
  EXPECT_EQ(t.cpu().EIP, CodeStart + 8);
  EXPECT_EQ(t.Reg(EAX), 1u);
  EXPECT_EQ(t.Reg(ESP), 0u);  // nothing pushed
  EXPECT_FALSE(t.p().con.Check1[TEmu]);
}

TEST(Caption, WaitingCallEndsTheTickWithTheSignalCaption) {
  Rig rig(Guest("wait_signal"));
  rig.Ticks(1);
  EXPECT_TRUE(rig.p().svc.ResumePending);
  const int32_t count = rig.p().cpu.InstrCount;
  EXPECT_EQ(rig.p().con.Caption, "Quenlo [ips:" + std::to_string(count) + "] <<SIGNAL>>");
  rig.Ticks(5);
  EXPECT_EQ(rig.p().cpu.InstrCount, count);
  EXPECT_NE(static_cast<uint32_t>(rig.p().cpu.Regs[EAX]), 0x600Du);
}

// A resumed list that starts another wait ends the tick at once: no guest instruction
// runs while the list is half read.
TEST(Caption, AResumedListThatWaitsAgainRunsNoInstruction) {
  Rig rig(Guest("two_waits"));
  rig.Ticks(1);
  ASSERT_TRUE(rig.p().svc.ResumePending);
  const int32_t count = rig.p().cpu.InstrCount;
  rig.Ticks(4);  // the first wait runs out and the list resumes into the second
  EXPECT_TRUE(rig.p().svc.ResumePending);
  // The equal count is the proof: a guest instruction run between the two waits would have raised
  // it.
  EXPECT_EQ(rig.p().cpu.InstrCount, count);
  EXPECT_EQ(rig.p().con.Caption, "Quenlo [ips:" + std::to_string(count) + "] <<SIGNAL>>");
  rig.Ticks(4);
  EXPECT_FALSE(rig.p().svc.ResumePending);
  EXPECT_EQ(static_cast<uint32_t>(rig.p().cpu.Regs[EAX]), 0x600Du);
}

TEST(Watchdog, EndsAGuestWithoutAWindow) {
  Rig rig(Guest("spin"));
  // Sixty ticks of 5000 allow 300000 instructions, more than the limit of 0x40000 = 262144.
  rig.Ticks(60);
  EXPECT_TRUE(rig.p().Ended());
  EXPECT_EQ(rig.p().ExitStatus(), 0);
  ASSERT_EQ(rig.host.boxes.size(), 1u);
  EXPECT_EQ(rig.host.boxes[0], "強制終了されます。");
  EXPECT_GE(rig.p().cpu.InstrCount, 0x40000);
  // The guest may pass the limit by less than one tick's budget.
  EXPECT_LT(rig.p().cpu.InstrCount, 0x40000 + DefaultTickBudget);
}

TEST(Watchdog, LeavesAGuestWithAWindowAlone) {
  Rig rig(Guest("spin_window"));
  rig.Ticks(60);
  EXPECT_FALSE(rig.p().Ended());
  // The count is past the limit, so the guest survives because of its window and not for lack of
  // instructions.
  EXPECT_GT(rig.p().cpu.InstrCount, 0x40000);
  EXPECT_TRUE(rig.host.boxes.empty());
}

TEST(Watchdog, AnIdleGuestIsNotCounted) {
  Rig rig(Guest("idle"));
  rig.Ticks(100);
  EXPECT_FALSE(rig.p().Ended());
  EXPECT_LT(rig.p().cpu.InstrCount, 100);
  EXPECT_EQ(rig.p().cpu.Regs[EAX], 1);
}

TEST(Fetch, CodeEndsInZeroBytes) {
  // The last byte of code memory is 0x40 (inc eax); after it, 00 00 is add [eax], al.
  Machine1 t(Code({0x40}));
  t.SetReg(EAX, 0x0F);
  t.Run(2);
  // The inc makes EAX 0x10, so the add that follows writes AL = 0x10 to the zero byte at 0x10.
  EXPECT_EQ(t.Reg(EAX), 0x10u);
  EXPECT_EQ(t.Data(0x10)[0], 0x10);
  t.cpu().EIP = 0x80000000u;  // a negative offset fetches zeros too
  t.SetReg(EAX, 0x20);
  t.Run(1);
  EXPECT_EQ(t.Data(0x20)[0], 0x20);
}

}  // namespace
}  // namespace zavik::test
