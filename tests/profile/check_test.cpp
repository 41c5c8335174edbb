// What the disassembler and zavik-check refuse under each profile: the legacy subset's
// rules for a legacy image, only what the 80386 refuses for a profile image.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sys/wait.h>

#include "core/disasm.h"
#include "image_kit.h"
#include "support/testkit.h"

namespace zavik {
namespace {

using test::ImageWithCode;
using test::ProfileImage;
using test::TempFile;

// One instruction and the verdict expected of it under each profile. The two flags are
// independent, so a row can be refused by both rule sets, as Ud2 is, or taken by both, as
// SegmentAfterRepeat is.
struct Encoding {
  const char* name;
  // Built with an explicit count because an encoding may hold zero bytes: Enter is C8 10 00 00,
  // and without the 4 the string would end after C8 10.
  std::string bytes;
  bool legacyRuns;
  bool i386Runs;
  uint32_t length;  // as the 80386 profile decodes it
};

class ByProfile : public ::testing::TestWithParam<Encoding> {};

// Decodes the same bytes twice at address 0: leaving out the profile argument gives the legacy
// rules, and Profile::I386 gives the others.
TEST_P(ByProfile, IsRefusedByItsRules) {
  const Encoding& e = GetParam();
  const std::span<const uint8_t> code(reinterpret_cast<const uint8_t*>(e.bytes.data()), e.bytes.size());
  EXPECT_EQ(Disassemble(code, 0).supported, e.legacyRuns) << Disassemble(code, 0).text;
  const Disassembly d = Disassemble(code, 0, Profile::I386);
  EXPECT_EQ(d.supported, e.i386Runs) << d.text << " " << d.problem;
  // A refused encoding has no length to hold to, so the 0 in those rows is a filler and is not
  // compared.
  if (e.i386Runs) {
    EXPECT_EQ(d.length, e.length) << d.text;
  }
}

// The length counts prefixes, ModRM, SIB, displacement and immediate. LongNop is one prefix, two
// opcode bytes, ModRM 44, a SIB byte and an 8-bit displacement, 6 in all. Names become part of the
// test names, so they must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Encodings, ByProfile,
    ::testing::Values(
        Encoding{"CmpWordRegisters", std::string("\x66\x3B\xC1", 3), false, true, 3},
        Encoding{"ImulOfTheAccumulator", std::string("\xF7\xE9", 2), false, true, 2},
        Encoding{"ParityJump", std::string("\x7A\x10", 2), false, true, 2},
        Encoding{"Enter", std::string("\xC8\x10\x00\x00", 4), false, true, 4},
        Encoding{"ShldByImmediate", std::string("\x0F\xA4\xC1\x05", 4), false, true, 4},
        Encoding{"BtMemoryImmediate", std::string("\x0F\xBA\x60\x04\x07", 5), false, true, 5},
        Encoding{"BsrWord", std::string("\x66\x0F\xBD\xC1", 4), false, true, 4},
        Encoding{"CmpxchgMemory", std::string("\x0F\xB1\x0B", 3), false, true, 3},
        Encoding{"XaddBytes", std::string("\x0F\xC0\xC1", 3), false, true, 3},
        Encoding{"Bswap", std::string("\x0F\xCB", 2), false, true, 2},
        Encoding{"OutImmediate", std::string("\xE6\xE9", 2), false, true, 2},
        Encoding{"RetImmediate", std::string("\xC2\x08\x00", 3), false, true, 3},
        Encoding{"PushWordImmediate", std::string("\x66\x68\x34\x12", 4), false, true, 4},
        Encoding{"LockedAdd", std::string("\xF0\x01\x03", 3), false, true, 3},
        Encoding{"SegmentAfterRepeat", std::string("\xF3\x2E\xA4", 3), true, true, 3},
        Encoding{"MovsWord", std::string("\x66\xA5", 2), false, true, 2},
        Encoding{"Endbr32", std::string("\xF3\x0F\x1E\xFB", 4), false, true, 4},
        Encoding{"LongNop", std::string("\x66\x0F\x1F\x44\x00\x00", 6), false, true, 6},
        Encoding{"Ud2", std::string("\x0F\x0B", 2), false, false, 0},
        Encoding{"Daa", std::string("\x27", 1), false, true, 1},
        Encoding{"Aam", std::string("\xD4\x0A", 2), false, true, 2},
        Encoding{"IntN", std::string("\xCD\x21", 2), false, false, 0},
        Encoding{"FfSlashSeven", std::string("\xFF\xF8", 2), false, false, 0},
        Encoding{"BtImmediateSlashZero", std::string("\x0F\xBA\xC0\x01", 4), false, false, 0},
        Encoding{"AddressSize", std::string("\x67\x8B\x07", 3), false, false, 0}),
    [](const ::testing::TestParamInfo<Encoding>& info) { return std::string(info.param.name); });

// Runs zavik-check on the image and returns its exit status, or -1 when it could not be started or
// did not exit normally. Its stderr is merged into stdout, and the text is appended to `output`,
// so a caller that reuses the string clears it first.
int ExitOfCheck(const std::string& image, std::string& output) {
  FILE* pipe = popen(("'" ZAVIK_BUILD_DIR "/tools/zavik-check' '" + image + "' 2>&1").c_str(), "r");
  if (!pipe) return -1;
  std::array<char, 512> buf{};
  while (fgets(buf.data(), buf.size(), pipe)) output += buf.data();
  // pclose waits for the child and gives a wait status, not an exit code; it has to be unpacked
  // before it can be compared with 0, 1 or 2.
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// zavik-check takes the rules from the image's marker.
TEST(ZavikCheckProfile, FollowsTheMarker) {
  // cmp cx, ax; shld ecx, eax, 5; jmp $
  const std::string code("\x66\x3B\xC8\x0F\xA4\xC1\x05\xEB\xFE", 9);
  std::string output;
  EXPECT_EQ(ExitOfCheck(TempFile("check_p.bin", ProfileImage(code)), output), 0) << output;
  output.clear();
  // The same nine bytes under a legacy header: only the marker's absence turns the verdict from 0
  // to 1.
  EXPECT_EQ(ExitOfCheck(TempFile("check_l.bin", ImageWithCode(code)), output), 1) << output;
  EXPECT_NE(output.find("16-bit register source"), std::string::npos) << output;
  output.clear();
  EXPECT_EQ(ExitOfCheck(TempFile("check_u.bin", ProfileImage(std::string("\x0F\x0B", 2))), output), 1) << output;
  EXPECT_NE(output.find("opcode 0F 0B"), std::string::npos) << output;
  output.clear();
  // The layout keeps its valid defaults apart from the marker, so the version byte is what gets
  // refused. The status is then 2, apart from the 1 of a refused instruction.
  test::ProfileLayout unknown;
  unknown.marker = std::string("ZvP\x07", 4);
  EXPECT_EQ(ExitOfCheck(TempFile("check_v.bin", ProfileImage(code, unknown)), output), 2) << output;
  EXPECT_NE(output.find("version 7"), std::string::npos) << output;
}

}  // namespace
}  // namespace zavik
