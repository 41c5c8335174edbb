// What stops a profile image's run as a fault: an encoding the 80386 refuses and the
// divide error. The run pauses with EIP at the instruction, as the 80386 reports them, and
// a log line naming the address; the registers are as the instruction found them.
#include <gtest/gtest.h>

#include "core/cpu.h"
#include "image_kit.h"
#include "support/testkit.h"

namespace zavik {
namespace {

using test::ProfileImage;
using test::Rig;
using test::TempFile;

struct Stop {
  const char* name;
  std::string setup;  // runs first, `setupInstructions` of them
  int setupInstructions;
  std::string faulting;
  const char* line;  // the start of the log line
};

class ProfileStops : public ::testing::TestWithParam<Stop> {};

TEST_P(ProfileStops, PauseWithTheAddress) {
  const Stop& s = GetParam();
  Rig rig(TempFile(std::string(s.name) + ".bin", ProfileImage(s.setup + s.faulting + "\xEB\xFE")));
  rig.Instructions(1 + s.setupInstructions);  // the jump over the header, the setup
  const std::array<int32_t, 8> before = rig.p().cpu.Regs;
  rig.Instructions(1);
  EXPECT_FALSE(rig.p().Ended()) << rig.p().EndReason();
  EXPECT_FALSE(rig.p().cpu.run.running);
  EXPECT_EQ(rig.p().cpu.Regs, before);
  const uint32_t at = 28 + static_cast<uint32_t>(s.setup.size());
  EXPECT_EQ(rig.p().cpu.EIP, at);
  const std::string log = rig.LogText();
  EXPECT_NE(log.find(s.line), std::string::npos) << log;
}

const std::string ZeroEcx("\x31\xC9", 2);                                      // xor ecx, ecx
const std::string MinOverMinusOne("\xB8\x00\x00\x00\x80\x99\xB9\xFF\xFF\xFF\xFF", 11);  // mov eax, 0x80000000; cdq; mov ecx, -1

INSTANTIATE_TEST_SUITE_P(
    Faults, ProfileStops,
    ::testing::Values(Stop{"Ud2", "", 0, std::string("\x0F\x0B", 2), "Invalid opcode at 0000001C: 0F 0B EB FE"},
                      Stop{"Bound", "", 0, std::string("\x62\x00", 2), "Invalid opcode at 0000001C: 62 00 EB FE"},
                      Stop{"AamByZero", "", 0, std::string("\xD4\x00", 2), "Divide error at 0000001C"},
                      Stop{"FfSlashSeven", "", 0, "\xFF\xF8", "Invalid opcode at 0000001C: FF F8"},
                      Stop{"IntN", "", 0, "\xCD\x21", "Invalid opcode at 0000001C: CD 21"},
                      Stop{"DivideByZero", ZeroEcx, 1, "\xF7\xF1", "Divide error at 0000001E"},
                      Stop{"ByteDivideByZero", ZeroEcx, 1, "\xF6\xF1", "Divide error at 0000001E"},
                      Stop{"IdivOverflow", MinOverMinusOne, 3, "\xF7\xF9", "Divide error at 00000027"}),
    [](const ::testing::TestParamInfo<Stop>& info) { return std::string(info.param.name); });

// The flat address space: one address names code below the data base, data from it.
TEST(FlatAddresses, NameCodeBelowTheDataBaseAndDataFromIt) {
  Rig rig(TempFile("flat.bin", ProfileImage("\xEB\xFE")));
  const Cpu& m = rig.p().cpu;
  EXPECT_EQ(&FlatMemory(m, 0), &m.CodeMemory);
  EXPECT_EQ(&FlatMemory(m, 0xFFF), &m.CodeMemory);
  EXPECT_EQ(&FlatMemory(m, 0x1000), &m.DataMemory);
  EXPECT_EQ(&FlatMemory(m, 0x2FFF), &m.DataMemory);
}

}  // namespace
}  // namespace zavik
