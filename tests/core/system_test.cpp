// Port I/O and the flag instructions.
#include "fixture.h"

namespace zavik::test {
namespace {

TEST(Ports, InputReadsAllOnes) {
  // After the registers come the starting flags, the mask of flags compared, their expected values
  // and the step count, 2 where a 0x66 prefix takes its own step. The narrow forms leave the rest
  // of EAX alone.
  RunCases({
      {"in al, dx", Code({0xEC}), {{EAX, 0x12345678}}, {{EAX, 0x123456FF}}},
      {"in eax, dx", Code({0xED}), {{EAX, 0}}, {{EAX, 0xFFFFFFFF}}},
      {"in ax, dx", Code({0x66, 0xED}), {{EAX, 0x12345678}}, {{EAX, 0x1234FFFF}}, InitialEflags, 0, 0, 2},
      {"out dx, al", Code({0xEE}), {{EAX, 0x12345678}}, {{EAX, 0x12345678}}},
  });
}

TEST(Ports, LoggedWithTheIoToggle) {
  Machine1 t(Code({0xED, 0x66, 0xEF, 0xEE, 0xEF, 0xEC}));
  t.p().con.Set(TIo, true);
  t.SetReg(EDX, 0xABCD5678);
  t.Run(1);
  EXPECT_EQ(t.LogLine(0), "I/O:IN EAX=(0x5678) at 00000018 [ips:00000000]");
  t.SetReg(EAX, 0x123400FF);
  t.Run(2);
  // The prefix at 0x19 was step 1, so the opcode logs ips 2 and address 0x1A. The port is the low
  // word of EDX.
  EXPECT_EQ(t.LogLine(0), "I/O:OUT word (0x5678), 0x00FF at 0000001A [ips:00000002]");
  t.Run(2);
  EXPECT_EQ(t.LogLine(1), "I/O:OUT byte (0x5678), 0xFF at 0000001B [ips:00000003]");
  EXPECT_EQ(t.LogLine(0), "I/O:OUT dword (0x5678), 0x123400FF at 0000001C [ips:00000004]");
  t.p().con.Set(TIo, false);
  t.Run(1);
  // One IN and three OUTs were logged; the last IN adds nothing.
  EXPECT_EQ(t.p().con.Log.LineCount(), 4u);
}

TEST(Flags, FlagInstructions) {
  // clc, sti and cld start from the opposite state, so an instruction that did nothing would fail.
  RunCases({
      {"stc", Code({0xF9}), {}, {}, InitialEflags, CF, CF},
      {"clc", Code({0xF8}), {}, {}, InitialEflags | CF, CF, 0},
      {"cli", Code({0xFA}), {}, {}, InitialEflags, IF, 0},
      {"sti", Code({0xFB}), {}, {}, InitialEflags & ~IF, IF, IF},
      {"std", Code({0xFD}), {}, {}, InitialEflags, DF, DF},
      {"cld", Code({0xFC}), {}, {}, InitialEflags | DF, DF, 0},
  });
}

}  // namespace
}  // namespace zavik::test
