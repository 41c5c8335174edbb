// Guest memory by (selector, offset): the read and write rules and the write-protection
// fault, through the memory operations and through instructions.
#include "core/memory.h"
#include "fixture.h"

namespace zavik::test {
namespace {

constexpr uint32_t DataSize = 0x1000;

class MemoryTest : public ::testing::Test {
 protected:
  Machine1 t{Code({0x90}), DataSize};
  Player& p() { return t.p(); }
};

TEST_F(MemoryTest, ReadsAreBoundedByteByByte) {
  t.Data(DataSize - 2)[0] = 0x34;
  t.Data(DataSize - 2)[1] = 0x12;
  EXPECT_EQ(ReadDword(p().cpu, 15, DataSize - 2), 0x1234u);
  EXPECT_EQ(ReadDword(p().cpu, 15, DataSize), 0u);
  EXPECT_EQ(ReadByte(p().cpu, 15, -1), 0u);
  EXPECT_EQ(ReadDword(p().cpu, 15, -2), 0x00000000u);
  EXPECT_EQ(ReadDword(p().cpu, 15, 0x7FFFFFFE), 0u);
}

TEST_F(MemoryTest, SelectorsChooseTheArray) {
  t.Data(0)[0] = 0xAB;
  EXPECT_EQ(ReadByte(p().cpu, 39, 0), 0xABu);   // GS reads data
  EXPECT_EQ(ReadByte(p().cpu, 8, 0), 0xABu);
  EXPECT_EQ(ReadByte(p().cpu, 7, 0), 0xE9u);    // the image's first byte
  EXPECT_EQ(ReadByte(p().cpu, -5, 0), 0xE9u);   // negative selectors read code
  EXPECT_EQ(ReadDword(p().cpu, 1, 8), 0x454D454Bu);  // "KEME"
}

TEST_F(MemoryTest, WritesThroughReadOnlySelectorsAreDroppedSilently) {
  for (int32_t selector : {8, 11, 16, 39, 0x7FFFFFFF}) {
    WriteDword(p().cpu, selector, 0, 0x11223344);
    EXPECT_EQ(t.DataDword(0), 0u) << selector;
  }
  EXPECT_TRUE(t.rig.LogText().empty());
  EXPECT_TRUE(p().con.Check1[TEmu]);
}

TEST_F(MemoryTest, WritesThroughDataSelectorsStore) {
  for (int32_t selector : {12, 13, 14, 15}) {
    WriteDword(p().cpu, selector, 0x10, 0xA0B0C0D0u + selector);
    EXPECT_EQ(t.DataDword(0x10), 0xA0B0C0D0u + selector);
  }
  WriteByte(p().cpu, 15, DataSize - 1, 0x1FF);
  EXPECT_EQ(t.Data(DataSize - 1)[0], 0xFF);
}

TEST_F(MemoryTest, FaultEntryHasTheRegisterDump) {
  t.cpu().InstrStart = 0x48;
  t.cpu().EIP = 0x49;
  t.cpu().InstrCount = 5;
  t.SetReg(EAX, 0x100);
  WriteByte(p().cpu, 7, 0x20, 0x1234);
  EXPECT_EQ(t.rig.LogText(),
            "MemoryWriteProtect:[0007:00000020]=(00000034):\r\n"
            "EAX:00000100 ECX:00000000 EDX:00000000 EBX:00000000\r\n"
            "ESP:00000000 EBP:00000000 ESI:00000000 EDI:00000000\r\n"
            "CS:0007 DS:000F ES:000F FS:000F GS:0027 SS:000F\r\n"
            "EFLAGS:007202(CF:0,ZF:0,SF:0,OF:0)\r\n"
            "EIP:00000048 NEW:00000049 LIST:00000000 IPS:0000000005\r\n");
  EXPECT_EQ(ReadByte(p().cpu, 7, 0x20), 0u);
  EXPECT_FALSE(p().con.Check1[TEmu]);
  EXPECT_TRUE(p().con.Check1[TStep]);
}

TEST_F(MemoryTest, DwordAcrossTheEndStoresItsInsideBytesAndFaultsPerByte) {
  WriteDword(p().cpu, 15, DataSize - 2, 0x44332211);
  EXPECT_EQ(t.Data(DataSize - 2)[0], 0x11);
  EXPECT_EQ(t.Data(DataSize - 2)[1], 0x22);
  ASSERT_EQ(t.LogCount("MemoryWriteProtect:["), 2);
  // Newest first: the byte at M + 1, then the byte at M.
  EXPECT_EQ(t.LogLine(0), "MemoryWriteProtect:[000F:00001001]=(00000044):");
  EXPECT_EQ(t.LogLine(6), "MemoryWriteProtect:[000F:00001000]=(00000033):");
}

TEST_F(MemoryTest, NegativeOffsetsFaultForEverySelector) {
  WriteByte(p().cpu, 39, -1, 0);
  EXPECT_EQ(t.LogLine(0), "MemoryWriteProtect:[0027:FFFFFFFF]=(00000000):");
  WriteByte(p().cpu, -3, 0, 0);
  EXPECT_EQ(t.LogLine(0), "MemoryWriteProtect:[FFFD:00000000]=(00000000):");
}

TEST_F(MemoryTest, PushAtStackBottomFaultsFourTimes) {
  t.SetReg(ESP, 0);
  Push32(p().cpu, 0xCAFEBABE);
  EXPECT_EQ(t.Reg(ESP), 0xFFFFFFFCu);
  EXPECT_EQ(t.LogCount("MemoryWriteProtect:[000F:FFFFFFF"), 4);
  t.SetReg(ESP, DataSize - 4);
  t.SetDataDword(DataSize - 4, 0x5566);
  EXPECT_EQ(Pop32(p().cpu), 0x5566u);
  EXPECT_EQ(t.Reg(ESP), DataSize);
  EXPECT_EQ(Pop32(p().cpu), 0u);  // past the end reads zeros
}

// Instructions reach the same rules: a store into code memory faults per byte, and the
// machine stops after the instruction in step mode.
TEST(MemoryRules, StoreIntoCodeFaultsAndPausesAfterTheInstruction) {
  Machine1 t(Code({0x2E, 0x89, 0x03, 0x40, 0x40}));  // mov cs:[ebx], eax; inc eax; inc eax
  t.SetReg(EBX, 0x30);
  t.SetReg(EAX, 0x01020304);
  t.Tick();
  EXPECT_EQ(t.LogCount("MemoryWriteProtect:[0007:0000003"), 4);
  EXPECT_EQ(t.Reg(EAX), 0x01020304u);
  EXPECT_EQ(t.cpu().EIP, CodeStart + 3);
  EXPECT_TRUE(t.p().con.Check1[TStep]);
  t.p().run.SetToggle(TEmu, true);  // the user restarts: one step
  t.Tick();
  EXPECT_EQ(t.Reg(EAX), 0x01020305u);
  EXPECT_EQ(t.LogLine(0), "STEP : 40400000000000000000 OpCode");
}

// The direct write window while writes are watched: the larger stretch beside the watched
// range, so no direct store can touch it; every store it refuses takes the memory rules.
TEST(WriteWindow, LiesBesideTheWatchedRange) {
  struct Case {
    const char* name;
    bool watched;
    uint64_t begin, end;
    uint32_t base, size;
  };
  const Case cases[] = {
      {"nothing watched", false, 0, 0, 0, DataSize},
      {"low range: the stretch above", true, 0x10, 0x14, 0x14, DataSize - 0x14},
      {"high range: the stretch below", true, 0xF00, 0xF04, 0, 0xF00},
      {"middle, the lower stretch larger", true, 0x800, 0x804, 0, 0x800},
      {"the whole array", true, 0, DataSize, 0, 0},
      {"past the end", true, DataSize + 16, DataSize + 20, 0, DataSize},
      {"from the start to past any end", true, 0, ~uint64_t{0}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuestMemory mem;
    mem.Zeroed(DataSize);
    mem.WatchWrites(c.watched, c.begin, c.end);
    EXPECT_EQ(mem.writeBase, c.base);
    EXPECT_EQ(mem.writeSize, c.size);
    for (int64_t at = -8; at <= int64_t{DataSize} + 8; ++at)
      for (const uint32_t length : {1u, 2u, 4u}) {
        const bool touchesWatched = c.watched && uint64_t(at) < c.end && uint64_t(at) + length > c.begin;
        const bool inside = at >= 0 && at + length <= DataSize;
        if (mem.DirectWritable(static_cast<int32_t>(at), length)) {
          ASSERT_TRUE(inside && !touchesWatched) << "a direct store of " << length << " at " << at;
        } else if (inside && !touchesWatched) {
          ASSERT_TRUE(at < int64_t{c.base} || at + length > int64_t{c.base} + c.size) << at;
        }
      }
  }
  GuestMemory mem;
  mem.Zeroed(DataSize);
  mem.WatchWrites(true, 0x10, 0x14);
  mem.Zeroed(0x100);  // a reload keeps the watch and places the window anew
  EXPECT_EQ(mem.writeBase, 0x14u);
  EXPECT_EQ(mem.writeSize, 0x100u - 0x14);
}

}  // namespace
}  // namespace zavik::test
