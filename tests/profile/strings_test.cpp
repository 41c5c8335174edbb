// Repeated string instructions of a profile image longer than one slice of the handler:
// they run to the end of the count (or of the match) across slices, with the prefixes in
// either order.
#include <gtest/gtest.h>

#include "core/cpu.h"
#include "image_kit.h"
#include "support/testkit.h"

namespace zavik {
namespace {

using test::ProfileImage;
using test::ProfileLayout;
using test::Rig;
using test::TempFile;

ProfileLayout Roomy() {
  ProfileLayout l;
  l.part1 = 0x10000;
  l.part2 = 0x1000;
  return l;
}

// Runs until the image's closing jmp $ (at `end`) is reached.
void RunTo(Rig& rig, uint32_t end) {
  for (int i = 0; i < 100000 && rig.p().cpu.EIP != end && !rig.p().Ended(); ++i) rig.Instructions(1);
  ASSERT_EQ(rig.p().cpu.EIP, end) << rig.LogText();
}

// mov ecx, 10000; mov edi, 0x2000; mov al, 0x5A; [prefixes] stosb; jmp $
TEST(ProfileStrings, ARepeatedStoreRunsItsWholeCount) {
  for (const std::string& prefixes : {std::string("\xF3"), std::string("\xF3\x26"), std::string("\x26\xF3")}) {
    const std::string code = std::string("\xB9\x10\x27\x00\x00\xBF\x00\x20\x00\x00\xB0\x5A", 12) + prefixes + "\xAA\xEB\xFE";
    Rig rig(TempFile("stos.bin", ProfileImage(code, Roomy())));
    RunTo(rig, 28 + static_cast<uint32_t>(code.size()) - 2);
    const Cpu& m = rig.p().cpu;
    EXPECT_EQ(m.Regs[ECX], 0);
    EXPECT_EQ(static_cast<uint32_t>(m.Regs[EDI]), 0x2000u + 10000u);
    const uint8_t* data = m.DataMemory.data();
    EXPECT_EQ(data[0x1FFF], 0);
    EXPECT_EQ(data[0x2000], 0x5A);
    EXPECT_EQ(data[0x2000 + 9999], 0x5A);
    EXPECT_EQ(data[0x2000 + 10000], 0);
  }
}

// Two blocks equal for 6000 bytes, then different: REPE CMPSB stops one past the first
// difference, with ZF clear and the count left.
TEST(ProfileStrings, ARepeatedCompareStopsAtTheFirstDifferenceInALaterSlice) {
  // mov ecx, 8000; mov esi, 0x2000; mov edi, 0x6000; repe cmpsb; jmp $
  const std::string code("\xB9\x40\x1F\x00\x00\xBE\x00\x20\x00\x00\xBF\x00\x60\x00\x00\xF3\xA6\xEB\xFE", 19);
  Rig rig(TempFile("cmps.bin", ProfileImage(code, Roomy())));
  rig.Instructions(1);
  rig.p().cpu.DataMemory.data()[0x2000 + 6000] = 1;  // the first difference
  RunTo(rig, 28 + 17);
  const Cpu& m = rig.p().cpu;
  EXPECT_EQ(static_cast<uint32_t>(m.Regs[ESI]), 0x2000u + 6001u);
  EXPECT_EQ(static_cast<uint32_t>(m.Regs[ECX]), 8000u - 6001u);
  EXPECT_EQ(m.EFLAGS & ZF, 0u);
}

}  // namespace
}  // namespace zavik
