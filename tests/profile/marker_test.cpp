// The profile marker: which images run by the 80386 rules, which stay legacy, which are
// refused, and that a reset and a state keep the profile.
#include <gtest/gtest.h>

#include "console/console.h"
#include "core/cpu.h"
#include "core/decoder.h"
#include "image_kit.h"
#include "session/snapshot.h"
#include "support/testkit.h"

namespace zavik {
namespace {

using test::ImageWithCode;
using test::ProfileImage;
using test::ProfileLayout;
using test::Rig;
using test::TempFile;

// mov dl, 0xFF; cmp dl, 0xFF; setz al; jmp $. By the legacy rules 0x80 sign-extends its
// imm8 and CMP compares 32-bit values, so ZF stays clear (AL = 0); an 80386 sets it (AL = 1).
const std::string CompareByte("\xB2\xFF\x80\xFA\xFF\x0F\x94\xC0\xEB\xFE", 10);

uint32_t AlAfter(Rig& rig) {
  rig.Instructions(4);
  return static_cast<uint32_t>(rig.p().cpu.Regs[EAX]) & 0xFF;
}

std::string WithBytesAt12(std::string image, const std::string& four) {
  image.replace(12, 4, four);
  return image;
}

struct LegacyCase {
  const char* name;
  std::string bytes;
};

class BytesAt12 : public ::testing::TestWithParam<LegacyCase> {};

// Whatever the bytes at offset 12 hold, short of the marker, the image is legacy.
TEST_P(BytesAt12, RunAsLegacy) {
  const std::string path =
      TempFile(std::string(GetParam().name) + ".bin", WithBytesAt12(ImageWithCode(CompareByte), GetParam().bytes));
  Rig rig(path);
  ASSERT_FALSE(rig.p().Ended()) << rig.p().EndReason();
  EXPECT_EQ(rig.p().cpu.profile, Profile::Legacy);
  EXPECT_EQ(AlAfter(rig), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, BytesAt12,
    ::testing::Values(LegacyCase{"Zeros", std::string(4, '\0')}, LegacyCase{"AllOnes", std::string(4, '\xFF')},
                      LegacyCase{"LowerCaseMagic", std::string("zvp\x01", 4)},
                      LegacyCase{"TwoOfThree", std::string("ZvQ\x01", 4)},
                      LegacyCase{"MagicShiftedByOne", std::string("\x01ZvP", 4)},
                      LegacyCase{"Text", std::string("KEME", 4)}, LegacyCase{"Random", std::string("\x9C\x3E\x71\x05", 4)}),
    [](const ::testing::TestParamInfo<LegacyCase>& info) { return std::string(info.param.name); });

TEST(ProfileMarker, VersionOneRunsByThe386Rules) {
  Rig rig(TempFile("profile.bin", ProfileImage(CompareByte)));
  ASSERT_FALSE(rig.p().Ended()) << rig.p().EndReason();
  EXPECT_EQ(rig.p().cpu.profile, Profile::I386);
  EXPECT_EQ(rig.p().cpu.tables, &I386Dispatch);
  EXPECT_EQ(rig.p().cpu.DataBase, 0x1000u);
  EXPECT_EQ(rig.p().cpu.StackLimit, 0x2000u);
  EXPECT_EQ(static_cast<uint32_t>(rig.p().cpu.Regs[ESP]), 0x3000u);  // the top of the stack
  EXPECT_EQ(AlAfter(rig), 1u);
}

struct RefusedCase {
  const char* name;
  ProfileLayout layout;
  const char* why;
};

class RefusedProfile : public ::testing::TestWithParam<RefusedCase> {};

// A marker this player cannot run by ends the start with a box and a reason, before any
// guest code runs.
TEST_P(RefusedProfile, EndsWithAClearReason) {
  const RefusedCase& c = GetParam();
  Rig rig(TempFile(std::string(c.name) + ".bin", ProfileImage(CompareByte, c.layout)));
  ASSERT_TRUE(rig.p().Ended());
  EXPECT_NE(rig.p().ExitStatus(), 0);
  EXPECT_NE(rig.p().EndReason().find("unsupported image profile"), std::string::npos) << rig.p().EndReason();
  EXPECT_NE(rig.p().EndReason().find(c.why), std::string::npos) << rig.p().EndReason();
  ASSERT_EQ(rig.host.boxes.size(), 1u);
}

ProfileLayout Layout(uint32_t dataBase, uint32_t part1, std::string marker = std::string("ZvP\x01", 4)) {
  ProfileLayout l;
  l.dataBase = dataBase;
  l.part1 = part1;
  l.marker = std::move(marker);
  return l;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, RefusedProfile,
    ::testing::Values(RefusedCase{"UnknownVersion", Layout(0x1000, 0x2000, std::string("ZvP\x02", 4)), "version 2"},
                      RefusedCase{"VersionZero", Layout(0x1000, 0x2000, std::string("ZvP\x00", 4)), "version 0"},
                      RefusedCase{"UnalignedDataBase", Layout(0x1010, 0x2000), "not page aligned"},
                      RefusedCase{"DataBaseInTheHeader", Layout(0, 0x2000), "inside the header"},
                      RefusedCase{"FirstPartBelowTheDataBase", Layout(0x1000, 0x800), "below the data base"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(ProfileMarker, DataBasePastTheImageIsRefused) {
  std::string image = ProfileImage(CompareByte, Layout(0x1000, 0x4000));
  image.replace(24, 4, std::string("\x00\x30\x00\x00", 4));  // 0x3000, past the file's end
  Rig rig(TempFile("past.bin", image));
  ASSERT_TRUE(rig.p().Ended());
  EXPECT_NE(rig.p().EndReason().find("past the end"), std::string::npos) << rig.p().EndReason();
}

TEST(ProfileMarker, AVersionOneHeaderWithoutItsDescriptorIsRefused) {
  const std::string image = WithBytesAt12(ImageWithCode(""), std::string("ZvP\x01", 4));  // 24 bytes
  Rig rig(TempFile("short.bin", image));
  ASSERT_TRUE(rig.p().Ended());
  EXPECT_NE(rig.p().EndReason().find("the profile descriptor is missing"), std::string::npos) << rig.p().EndReason();
}

// A reset reloads the image, and with it the profile; a legacy image loaded after a
// profile image gets the legacy tables back.
TEST(ProfileMarker, ResetFollowsTheImage) {
  Rig rig(TempFile("again.bin", ProfileImage(CompareByte)));
  rig.Instructions(4);
  SelectProfile(rig.p().cpu, Profile::Legacy);
  rig.p().ToggleClicked(TReset, true);
  EXPECT_EQ(rig.p().cpu.profile, Profile::I386);
  EXPECT_EQ(AlAfter(rig), 1u);
  rig.p().sh.ImagePath = TempFile("legacy.bin", ImageWithCode(CompareByte));
  rig.p().ToggleClicked(TReset, true);
  EXPECT_EQ(rig.p().cpu.profile, Profile::Legacy);
  EXPECT_EQ(rig.p().cpu.tables, &LegacyDispatch);
  EXPECT_EQ(AlAfter(rig), 0u);
}

// A state carries the profile: put back into a player whose tables were switched, it
// brings its own back, the profile image's the 80386 tables and a legacy image's the
// legacy ones.
TEST(ProfileMarker, StatesCarryTheProfile) {
  for (const bool profiled : {true, false}) {
    const std::string image = profiled ? ProfileImage(CompareByte) : ImageWithCode(CompareByte);
    Rig rig(TempFile(profiled ? "state_p.bin" : "state_l.bin", image));
    HostClock clock;
    const std::vector<uint8_t> state = SaveState(rig.p(), clock);
    SelectProfile(rig.p().cpu, profiled ? Profile::Legacy : Profile::I386);
    LoadNotes notes;
    std::string error;
    ASSERT_TRUE(LoadState(rig.p(), state.data(), state.size(), clock, notes, error)) << error;
    EXPECT_EQ(rig.p().cpu.profile, profiled ? Profile::I386 : Profile::Legacy);
    EXPECT_EQ(rig.p().cpu.tables, profiled ? &I386Dispatch : &LegacyDispatch);
    EXPECT_EQ(AlAfter(rig), profiled ? 1u : 0u);
    if (profiled) {
      EXPECT_EQ(rig.p().cpu.StackLimit, 0x2000u);
    }
  }
}

}  // namespace
}  // namespace zavik
