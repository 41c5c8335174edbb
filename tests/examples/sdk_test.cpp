// The SDK's image layout and command encodings, run by the player: a guest built only
// from zavik.inc macros (guests/sdk_lists.asm) must find its data where the start-up put
// it, and every string form of PutString must write the same cells.
#include <gtest/gtest.h>

#include <cstring>

#include "support/testkit.h"

namespace zavik {
namespace {

uint32_t DataDword(const Player& p, size_t offset) {
  uint32_t v = 0;
  std::memcpy(&v, p.cpu.DataMemory.data() + offset, 4);
  return v;
}

TEST(Sdk, StartUpListsAndTimerOfAMacroBuiltProgram) {
  test::Rig rig(test::Guest("sdk_lists"));
  Player& p = rig.p();
  const uint32_t dataSize = static_cast<uint32_t>(p.cpu.DataMemory.size);
  int ticks = 0;
  while (static_cast<uint32_t>(p.cpu.Regs[0]) != 0x55667788u && ticks < 100 && !p.Ended()) {
    rig.Ticks(1);
    ++ticks;
  }
  ASSERT_EQ(static_cast<uint32_t>(p.cpu.Regs[0]), 0x55667788u) << "the program never got past its wait";
  EXPECT_EQ(p.cpu.Regs[1], 0) << ".bss is not zero";
  EXPECT_EQ(static_cast<uint32_t>(p.cpu.Regs[7]), dataSize) << "ESP does not start at the top of data memory";
  EXPECT_NE(p.cpu.Regs[2], 0) << "no random value in the RandomGet slot";
  // 300 ms at 20 ms a tick, after the first tick that armed the timer.
  EXPECT_GE(ticks, 15);
  EXPECT_LE(ticks, 18);

  // Text box at data offset 0: cells of 8 bytes from offset 64, four to a row. Each drawn
  // letter: its code with the drawn marker 1 in the top byte, then white on blue.
  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE(row);
    for (int col = 0; col < 3; ++col) {
      const size_t cell = 64 + 8 * (4 * row + col);
      EXPECT_EQ(DataDword(p, cell), 0x01000000u | static_cast<uint32_t>('A' + col));
      EXPECT_EQ(DataDword(p, cell + 4), 0x000C000Fu);
    }
    EXPECT_EQ(DataDword(p, 64 + 8 * (4 * row + 3)), 0x01000020u) << "a string ran past its length";
  }
}

uint32_t HeaderDword(const std::string& image, size_t offset) {
  uint32_t v = 0;
  std::memcpy(&v, image.data() + offset, 4);
  return v;
}

// The profile layout (the default): the marker, the data base at byte 24 on a page
// boundary, .data at the data base in the file and, after the start-up's copy, at the
// same address in data memory; the first data size part ends .bss.
TEST(Sdk, ProfileLayoutOfAMacroBuiltProgram) {
  const std::string path = test::Guest("sdk_profile");
  const std::string image = test::Slurp(path);
  ASSERT_GE(image.size(), 28u);
  EXPECT_EQ(image.substr(8, 8), std::string("KEMEZvP\x01"));
  const uint32_t dataBase = HeaderDword(image, 24);
  EXPECT_EQ(dataBase % 0x1000, 0u);
  EXPECT_GE(dataBase, 0x1000u);
  EXPECT_EQ(HeaderDword(image, 20), 0x400u) << "the stack size";
  EXPECT_EQ(static_cast<uint8_t>(image[28]), 0xBE) << "the start-up follows the descriptor (mov esi, data base)";

  test::Rig rig(path);
  Player& p = rig.p();
  for (int ticks = 0; static_cast<uint32_t>(p.cpu.Regs[0]) != 0x13572468u && ticks < 20 && !p.Ended(); ++ticks)
    rig.Ticks(1);
  ASSERT_EQ(static_cast<uint32_t>(p.cpu.Regs[0]), 0x13572468u) << rig.LogText();
  EXPECT_EQ(p.cpu.Regs[1], 0) << ".bss is not zero";
  const uint32_t patternAddress = static_cast<uint32_t>(p.cpu.Regs[2]);
  EXPECT_GT(patternAddress, dataBase);
  ASSERT_LE(patternAddress + 4, image.size());
  EXPECT_EQ(HeaderDword(image, patternAddress), 0x13572468u) << "the file offset of .data is its address";
  EXPECT_EQ(DataDword(p, patternAddress), 0x13572468u);
  const uint32_t bssEnd = HeaderDword(image, 16);
  EXPECT_GE(bssEnd, patternAddress + 4 + 16 + 0x40) << ".data, .bss and the heap lie below the first part's end";
  EXPECT_EQ(static_cast<uint32_t>(p.cpu.Regs[7]), bssEnd + 0x400) << "ESP starts at the top of data memory";
  EXPECT_EQ(static_cast<uint32_t>(p.cpu.DataMemory.size), bssEnd + 0x400);
}

}  // namespace
}  // namespace zavik
