// LibraryInit in both forms, AppExit, ScreenSizeGet and RandomGet.
#include <cmath>

#include "fixture.h"

namespace zavik::test {
namespace {

using Library = ServicesTest;

// A fill descriptor at code offset `at`.
void Descriptor(Player& p, uint32_t at, uint32_t destination, uint32_t length, uint32_t source) {
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t field[4] = {destination, length, 0, source};
    for (int b = 0; b < 4; ++b) p.cpu.CodeMemory.bytes.at(at + 4 * i + b) = static_cast<uint8_t>(field[i] >> (8 * b));
  }
}

void CodeDwords(Player& p, uint32_t at, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) {
    for (int b = 0; b < 4; ++b) p.cpu.CodeMemory.bytes.at(at + b) = static_cast<uint8_t>(w >> (8 * b));
    at += 4;
  }
}

TEST_F(Library, SimpleFormEmptiesTheSignalDefinitions) {
  p().svc.SignalDefTable[0] = {0x100, 5, 0, 1, 10};
  p().svc.SignalBuffer = {0x40, 64, 7, 9, 12, 3};
  Run(0x100, {0x04, 0x100, 0x00});
  EXPECT_TRUE(p().svc.LibraryInited);
  EXPECT_EQ(p().svc.SignalDefTable[0].kind, 0u);
  EXPECT_EQ(p().svc.SignalDefTable[0].first, 0u);
  const SignalBufferState& b = p().svc.SignalBuffer;
  EXPECT_EQ(b.Base, 0);
  EXPECT_EQ(b.Size, 0);
  EXPECT_EQ(b.Pending, 0);
  // These keep their values.
  EXPECT_EQ(b.EndMark, 7u);
  EXPECT_EQ(b.RewindCode, 9u);
  EXPECT_EQ(b.WritePos, 12);
}

TEST_F(Library, SecondSimpleFormIsRefused) {
  Init();
  Run(0x100, {0x04, 0, 0x0F, 0x00});
  EXPECT_EQ(TopLine(), "API: Already library inited.");
  EXPECT_FALSE(Emu());
  EXPECT_TRUE(Step());
  EXPECT_EQ(Ebx(), 0x104u);
}

TEST_F(Library, RecordEndLeavesTheLibraryUninitialised) {
  Run(0x100, {0x04, 0xFFFFFFFF, 0x0F});
  EXPECT_FALSE(p().svc.LibraryInited);
  EXPECT_EQ(Ebx(), 0x108u);
  Run(0x200, {0x00});
  EXPECT_EQ(TopLine(), "API: No library init, yet.");
}

TEST_F(Library, ModeOneFillContinuesInTheCopiedData) {
  // The list [0x04, -15, q] at 0x1F4 ends at 0x200, where the fill puts an ignored
  // doubleword, then the command 0x70 (TimerTag) with its value, then the end.
  Descriptor(p(), 0x100, 0x200, 16, 0x180);
  CodeDwords(p(), 0x180, {0xDEAD, 0x70, 0x55, 0x00});
  Run(0x1F4, {0x04, 0xFFFFFFF1, 0x101});
  EXPECT_TRUE(p().svc.LibraryInited);
  EXPECT_TRUE(p().svc.DataMapped);
  EXPECT_EQ(Peek(0x200), 0xDEADu);
  EXPECT_EQ(Peek(0x204), 0x70u);
  EXPECT_EQ(Ebx(), 0x210u);
  EXPECT_TRUE(Emu());
}

TEST_F(Library, ModeOneFillElsewhereEndsAtOnce) {
  Descriptor(p(), 0x100, 0x400, 16, 0x180);
  Run(0x1F4, {0x04, 0xFFFFFFF1, 0x101});
  EXPECT_TRUE(p().Ended());
  EXPECT_EQ(p().ExitStatus(), 1);
}

TEST_F(Library, SecondFillIsRefused) {
  Descriptor(p(), 0x100, 0x800, 8, 0x180);
  CodeDwords(p(), 0x180, {0x11111111, 0x22222222});
  Run(0x100, {0x04, 0xFFFFFFF1, 0x100, 0xFFFFFFF1, 0x100});
  EXPECT_EQ(Peek(0x800), 0x11111111u);
  EXPECT_EQ(TopLine(), "API: Data segment is already mapped.");
  EXPECT_FALSE(Emu());
  EXPECT_TRUE(Step());
  EXPECT_EQ(Ebx(), 0x110u);
  EXPECT_FALSE(p().svc.LibraryInited);
}

TEST_F(Library, CompressedRecordEndsAtOnceAfterItsBox) {
  Run(0x100, {0x04, 0xFFFFFFFE});
  ASSERT_EQ(host().boxes.size(), 1u);
  EXPECT_EQ(host().boxes[0], "API:圧縮ファイルは未対応です : -FE");
  EXPECT_TRUE(p().Ended());
  EXPECT_EQ(p().ExitStatus(), 1);
}

TEST_F(Library, FillIsCutAtTheEdgesOfBothArrays) {
  const uint32_t dataSize = p().cpu.DataMemory.size;
  const uint32_t codeSize = p().cpu.CodeMemory.size;
  struct Case {
    uint32_t destination, length, source;
  };
  const Case cases[] = {
      {dataSize - 4, 0x7FFFFFFF, 0},          // runs past the end of data memory
      {0x600, 0x1000, codeSize - 2},          // runs past the end of code memory
      {0xFFFFFFF0, 64, 0},                    // destination outside
      {0x600, 64, 0xFFFFFF00},                // source outside
      {0x600, 0x80000000, 0},                 // negative length
  };
  for (const Case& c : cases) {
    p().svc.DataMapped = false;
    Descriptor(p(), 0x40, c.destination, c.length, c.source);
    Run(0x100, {0x04, 0xFFFFFFF1, 0x40, 0xFFFFFFFF});
    EXPECT_FALSE(p().Ended()) << c.destination;
  }
  // The first case copied the image's first four bytes into the last four of data memory.
  EXPECT_EQ(p().cpu.DataMemory.bytes[dataSize - 4], 0xE9);
  // Nothing reached the slack past the guest-visible end.
  for (uint32_t i = dataSize; i < p().cpu.DataMemory.bytes.size(); ++i) EXPECT_EQ(p().cpu.DataMemory.bytes[i], 0) << i;
}

TEST_F(Library, AppExitDependsOnTheConsole) {
  Init();
  host().SetConsoleVisible(true);
  Run(0x100, {0x08, 0x0F, 0x00});
  EXPECT_FALSE(p().Ended());
  EXPECT_EQ(Ebx(), 0x10Cu);
  host().SetConsoleVisible(false);
  Run(0x100, {0x08, 0x0F, 0x00});
  EXPECT_TRUE(p().Ended());
  EXPECT_EQ(p().ExitStatus(), 0);
  EXPECT_EQ(Ebx(), 0x104u);  // the rest of the list was never read
}

TEST_F(Library, ScreenSizeGetWritesWidthThenHeight) {
  Init();
  host().screen = {1024, 768};
  Run(0x100, {0x14, 0, 0x400, 15, 0x00});
  EXPECT_EQ(Peek(0x400), 1008u);
  EXPECT_EQ(Peek(0x404), 703u);
  EXPECT_EQ(Ebx(), 0x114u);
}

TEST_F(Library, RandomGetFollowsTheFixedSequence) {
  Init();
  Run(0x100, {0x118, 0, 0, 0x118, 0, 0, 0x00});
  const uint32_t first = Peek(0x108);
  const uint32_t second = Peek(0x114);
  EXPECT_NE(first, second);
  // Start-up took the generator's first value for the temporary file tag.
  UniformRandom fresh;
  fresh.Next();
  for (uint32_t got : {first, second}) {
    const int64_t expected = static_cast<int64_t>(std::floor(fresh.Next() * 4294967296.0)) - 2147483648LL;
    EXPECT_EQ(got, static_cast<uint32_t>(expected));
  }
  // Another start of the player gives the same values again.
  Rig again(folder() + "/app.bin");
  Player& q = again.p();
  q.svc.LibraryInited = true;
  q.cpu.DataMemory = p().cpu.DataMemory;
  for (uint32_t at : {0x108u, 0x114u}) q.cpu.DataMemory.bytes[at] ^= 0xFF;  // spoil the slots
  q.cpu.Regs[EBX] = 0x100;
  q.Enter([&] { ApiDispatch(q, 0xC7); });
  EXPECT_EQ(q.cpu.DataMemory.bytes, p().cpu.DataMemory.bytes);
}

}  // namespace
}  // namespace zavik::test
