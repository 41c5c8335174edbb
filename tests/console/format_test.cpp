// The console's fixed formats: hexadecimal fields, the register dump, the comparison
// trace, the instruction-address listing, and the log's order and line breaks.
#include <gtest/gtest.h>

#include "console/format.h"
#include "console/log.h"
#include "host/headless/headless_host.h"
#include "session/player.h"

namespace zavik {
namespace {

// Each test gets its own host and player. The host is declared first because the player is built
// on a reference to it. The selectors differ in CS (7) and GS (39, shown as 0027), so a dump that
// swapped segment registers would fail.
struct Fixture : ::testing::Test {
  HeadlessHost host;
  Player p{host, "zavik", ""};
  void SetUp() override {
    host.messages = nullptr;
    p.cpu.SegRegs = {15, 7, 15, 15, 15, 39};
    p.cpu.EFLAGS = 0x7202;
  }
};

TEST(Hex, PadsCutsAndShowsTwosComplement) {
  // Hex keeps the low digits when the value is too wide, so 0x12345678 in four digits is 5678. The
  // last row masks as the trace's EFL field does: 0xF08C7 & 0x7202 leaves 002.
  struct Case {
    uint32_t value;
    int digits;
    const char* text;
  } cases[] = {
      {0x7, 4, "0007"},           {0xABC, 8, "00000ABC"}, {0x12345678, 4, "5678"},
      {0xFFFFFFB8, 8, "FFFFFFB8"}, {0x7202, 6, "007202"},  {0xF08C7 & 0x7202, 3, "002"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(c.value, c.digits), c.text) << c.value;
  EXPECT_EQ(DecPadded(1234, 8), "00001234");
  EXPECT_EQ(DecPadded(123456789012LL, 8), "56789012");
  const uint8_t bytes[] = {0x0F, 0xA2, 0x00};
  EXPECT_EQ(HexBytes(bytes, 3), "0FA200");
}

TEST_F(Fixture, RegisterDumpIsExact) {
  p.cpu.Regs[EAX] = 0x100;
  // LIST is the instruction's start less 0x48, so 0x48 gives zero here, and a start of 0 wraps to
  // FFFFFFB8 in the next test.
  p.cpu.InstrStart = 0x48;
  p.cpu.EIP = 0x49;
  p.cpu.InstrCount = 5;
  LogWithRegisters(p, "DEBUG Opration.");
  EXPECT_EQ(p.con.Log.Text(),
            "DEBUG Opration.\r\n"
            "EAX:00000100 ECX:00000000 EDX:00000000 EBX:00000000\r\n"
            "ESP:00000000 EBP:00000000 ESI:00000000 EDI:00000000\r\n"
            "CS:0007 DS:000F ES:000F FS:000F GS:0027 SS:000F\r\n"
            "EFLAGS:007202(CF:0,ZF:0,SF:0,OF:0)\r\n"
            "EIP:00000048 NEW:00000049 LIST:00000000 IPS:0000000005\r\n");
}

TEST_F(Fixture, RegisterDumpShowsNegativeValuesAndFlags) {
  p.cpu.Regs[ESP] = -4;
  p.cpu.InstrStart = 0;
  // 0x7202 with CF, ZF, SF and OF added is 0x7AC3. The count has ten digits and so fills the IPS
  // field without padding.
  p.cpu.EFLAGS = 0x7202 | 0x1 | 0x40 | 0x80 | 0x800;
  p.cpu.InstrCount = 1234567890;
  const std::string dump = RegisterDump(p, "X");
  EXPECT_NE(dump.find("ESP:FFFFFFFC "), std::string::npos);
  EXPECT_NE(dump.find("EFLAGS:007AC3(CF:1,ZF:1,SF:1,OF:1)"), std::string::npos);
  EXPECT_NE(dump.find("LIST:FFFFFFB8 IPS:1234567890"), std::string::npos);
}

TEST_F(Fixture, ComparisonTraceWritesTwoLinesAndYields) {
  p.cpu.EFLAGS = 0x7202 | 0x1 | 0x80;  // as AluSub (5, 6) leaves them
  p.cpu.InstrStart = 0x1234;
  p.cpu.InstrCount = 1000;
  const int before = host.processEventsCalls;
  CompareTrace(p, 5, 6, 0xFFFFFFFF);
  // In the EFL field the leading 3 is fixed text. Only the three digits after it come from the
  // flags: 0x7283 & 0xF08C7 is 083.
  EXPECT_EQ(p.con.Log.Text(),
            "CMP 00000005,00000006\u2192FFFFFFFF\r\n"
            "EFL: 3083(CF:1,ZF:0,SF:1,OF:0) at 000011EC IPS:1000\r\n");
  EXPECT_EQ(host.processEventsCalls, before + 1);
}

TEST_F(Fixture, EipListingRightAfterStart) {
  p.con.Log.Prepend(EipListing(p));
  // One empty line and 128 slots, with no line break after the last. Unwritten slots are listed
  // too, as address 0 with counts below zero.
  ASSERT_EQ(p.con.Log.LineCount(), 129u);
  EXPECT_EQ(p.con.Log.Line(0), "");  // the listing starts with a line break
  EXPECT_EQ(p.con.Log.Line(1), " -1:    -1:00000000 (LIST:FFFFFFB8)");
  EXPECT_EQ(p.con.Log.Line(99), " -99:   -99:00000000 (LIST:FFFFFFB8)");
  EXPECT_EQ(p.con.Log.Line(100), "-100:  -100:00000000 (LIST:FFFFFFB8)");
  EXPECT_EQ(p.con.Log.Line(128), "-128:  -128:00000000 (LIST:FFFFFFB8)");
}

TEST_F(Fixture, EipListingIsNewestFirstAroundTheRing) {
  p.cpu.InstrCount = 1000;
  for (int i = 0; i < 200; ++i) {  // wraps the 128-slot ring
    p.cpu.EipTrace[p.cpu.EipTraceNext] = 0x1000 + i;
    p.cpu.EipTraceNext = (p.cpu.EipTraceNext + 1) & 127;
  }
  // EipTraceNext is the slot to be written next, so the newest address lies one before it. The
  // mask keeps that index in the ring even when the next slot is 0.
  p.cpu.EipTrace[(p.cpu.EipTraceNext - 1) & 127] = 0x1234;
  const std::string listing = EipListing(p);
  // With 1000 instructions counted, the newest is number 999. The length is the line break's 2
  // characters and the row's 35.
  EXPECT_EQ(listing.substr(0, 2 + 35), "\r\n -1:   999:00001234 (LIST:000011EC)");
  EXPECT_NE(listing.find("\r\n -2:   998:000010C6 (LIST:0000107E)"), std::string::npos);
}

TEST(LogOrder, NewestEntryFirstWithCrLfAndMultiLineEntries) {
  Log log;
  size_t added = 0;
  // The callback is told lines, not entries: 1 + 2 + 1 makes the 4 expected below.
  log.onPrepend = [&](size_t n) { added += n; };
  log.Prepend("first");
  log.Prepend("two\r\nlines");
  log.Prepend("third");
  EXPECT_EQ(log.Text(), "third\r\ntwo\r\nlines\r\nfirst\r\n");
  EXPECT_EQ(log.LineCount(), 4u);
  EXPECT_EQ(log.Line(1), "two");
  EXPECT_EQ(added, 4u);
  log.Clear();
  EXPECT_EQ(log.Text(), "");
}

TEST(LogOrder, AMillionEntriesStayCheapToPrepend) {
  Log log;
  // Nothing here measures time. A prepend that moved the older lines would make this loop
  // quadratic, and the test's run time would show it.
  for (int i = 0; i < 1000000; ++i) log.Prepend("I/O:IN AL=(0x0060) at 000012AB [ips:00001234]");
  EXPECT_EQ(log.LineCount(), 1000000u);
  log.Prepend("newest");
  EXPECT_EQ(log.Line(0), "newest");
}

}  // namespace
}  // namespace zavik
