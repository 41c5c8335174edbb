// The x87 unit in a profile image, run by the instruction loop: results in memory equal
// the host's x87's, an unmasked exception stops the run with its name and address and
// blocks the next waiting instruction, a state, --state and --trace carry the unit, and a
// legacy image still refuses the escape opcodes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "console/console.h"
#include "core/archive_fields.h"
#include "core/cpu.h"
#include "image_kit.h"
#include "session/snapshot.h"
#include "support/testkit.h"

namespace zavik {
namespace {

using test::ImageWithCode;
using test::ProfileImage;
using test::Rig;
using test::TempFile;

// After the jump at offset 0, at 0x1C: MOV dword [0x1010], 3.0f; MOV word [0x1030], 037B
// (the control word with zero divide unmasked); FNINIT; FLD1; FLDPI; FADDP;
// FSTP qword [0x1000]; FLD dword [0x1010]; FSQRT; FSTP tword [0x1020]; FLDCW [0x1030];
// FLD1; FLDZ; FDIVP st(1), st (at 0x55); FWAIT (at 0x57); JMP $.
const std::string Program(
    "\xC7\x05\x10\x10\x00\x00\x00\x00\x40\x40" "\x66\xC7\x05\x30\x10\x00\x00\x7B\x03"
    "\xDB\xE3" "\xD9\xE8" "\xD9\xEB" "\xDE\xC1" "\xDD\x1D\x00\x10\x00\x00"
    "\xD9\x05\x10\x10\x00\x00" "\xD9\xFA" "\xDB\x3D\x20\x10\x00\x00"
    "\xD9\x2D\x30\x10\x00\x00" "\xD9\xE8" "\xD9\xEE" "\xDE\xF9" "\x9B" "\xEB\xFE",
    62);
// The loop counts the jump and the operand-size prefix as instructions of their own.
constexpr int BeforeTheControlWord = 12;  // the jump, the two moves, up to the FSTP tword

std::string Image() { return ProfileImage(Program); }

template <typename T>
T At(Rig& rig, uint32_t address) {
  T v;
  std::memcpy(&v, rig.p().cpu.DataMemory.data() + address, sizeof v);
  return v;
}

TEST(X87, ResultsAreTheHostsX87s) {
  Rig rig(TempFile("x87_results.bin", Image()));
  ASSERT_FALSE(rig.p().Ended()) << rig.p().EndReason();
  rig.Instructions(BeforeTheControlWord);
  volatile long double pi = 0xc.90fdaa22168c235p-2L;  // FLDPI's value
  const double sum = static_cast<double>(1.0L + pi);
  EXPECT_EQ(At<double>(rig, 0x1000), sum);
  long double root;
  std::memcpy(&root, rig.p().cpu.DataMemory.data() + 0x1020, 10);
  EXPECT_EQ(root, std::sqrt(3.0L));
  EXPECT_EQ(rig.p().cpu.Fpu.Top(), 0);
  EXPECT_EQ(rig.p().cpu.Fpu.tags, 0xFFFF);
}

TEST(X87, AnUnmaskedExceptionStopsTheRunAndBlocksTheNextWait) {
  Rig rig(TempFile("x87_unmasked.bin", Image()));
  rig.Instructions(BeforeTheControlWord + 4);  // through the FDIVP
  EXPECT_NE(rig.LogText().find("x87 exception at 00000055: zero divide"), std::string::npos) << rig.LogText();
  const fpu::FpuState& f = rig.p().cpu.Fpu;
  EXPECT_EQ(f.status & (fpu::ZE | fpu::ES | fpu::Busy), fpu::ZE | fpu::ES | fpu::Busy);
  EXPECT_EQ(f.Top(), 6);  // FDIVP neither divided nor popped
  rig.Instructions(1);  // FWAIT: the exception is still pending
  EXPECT_EQ(rig.p().cpu.EIP, 0x57u);
  EXPECT_NE(rig.LogText().find("x87 exception at 00000057: zero divide"), std::string::npos) << rig.LogText();
}

TEST(X87, AStateCarriesTheUnit) {
  Rig rig(TempFile("x87_state.bin", Image()));
  rig.Instructions(7);  // the jump, the moves, FNINIT, FLD1, FLDPI
  const fpu::FpuState before = rig.p().cpu.Fpu;
  HostClock clock;
  const std::vector<uint8_t> state = SaveState(rig.p(), clock);
  rig.Instructions(3);
  ASSERT_NE(rig.p().cpu.Fpu, before);
  LoadNotes notes;
  std::string error;
  ASSERT_TRUE(LoadState(rig.p(), state.data(), state.size(), clock, notes, error)) << error;
  EXPECT_EQ(rig.p().cpu.Fpu, before);
}

// A float loop: FNINIT; FLD1; MOV ECX, 2000; then 2000 times ST(0) += sin(sqrt(ST(0)));
// FSTP qword [0x1000]; JMP $.
const std::string FloatLoop("\xDB\xE3" "\xD9\xE8" "\xB9\xD0\x07\x00\x00"
                            "\xD9\xC0" "\xD9\xFA" "\xD9\xFE" "\xDE\xC1" "\x49" "\x75\xF5"
                            "\xDD\x1D\x00\x10\x00\x00" "\xEB\xFE",
                            28);

// A state taken in the middle of the loop, put back and run again, ends bit for bit where
// the first run ended: the unit, the registers and the stored result.
TEST(X87, ARunPutBackFromAStateEndsTheSame) {
  Rig rig(TempFile("x87_rewind.bin", ProfileImage(FloatLoop)));
  rig.Instructions(4 + 6 * 700);  // the jump, the set-up, 700 rounds
  HostClock clock;
  const std::vector<uint8_t> middle = SaveState(rig.p(), clock);
  constexpr long Rest = 6 * 1300 + 2;  // the other rounds and the store
  rig.Instructions(Rest);
  const fpu::FpuState unit = rig.p().cpu.Fpu;
  const auto regs = rig.p().cpu.Regs;
  const double result = At<double>(rig, 0x1000);
  ASSERT_EQ(regs[ECX], 0);
  ASSERT_TRUE(std::isfinite(result) && result > 1.0) << result;
  LoadNotes notes;
  std::string error;
  ASSERT_TRUE(LoadState(rig.p(), middle.data(), middle.size(), clock, notes, error)) << error;
  rig.Instructions(Rest);
  EXPECT_EQ(rig.p().cpu.Fpu, unit);
  EXPECT_EQ(rig.p().cpu.Regs, regs);
  EXPECT_EQ(At<double>(rig, 0x1000), result);
}

// The x87 section of the state the player would save now, read through the archive of fields.
bool HasX87Section(const System& p) {
  FieldArchive fields({"X87U"});
  WriteState(fields, p, HostClock{}, {.withLog = false, .checkModuleFiles = false});
  return fields.First("X87U") != nullptr;
}

// Only a profile image's state has the x87 section; a legacy state is as it always was.
TEST(X87, OnlyAProfileStateHasTheUnit) {
  Rig profiled(TempFile("x87_section_p.bin", Image()));
  EXPECT_TRUE(HasX87Section(profiled.p()));
  Rig legacy(TempFile("x87_section_l.bin", ImageWithCode(std::string("\xEB\xFE", 2))));
  EXPECT_FALSE(HasX87Section(legacy.p()));
}

std::string StateJsonOf(const std::string& image, const std::string& name) {
  const std::string json = TempFile(name + ".json", "");
  const std::string command = std::string("'") + ZAVIK_RUN + "' --ticks 1 --state '" + json + "' '" + TempFile(name, image) + "' 2>/dev/null";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << command;  // 3: the tick limit
  std::ifstream in(json);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// zavik-run's --state shows a profile image's unit: the words and each ST(i) as raw bits,
// value and tag. With every exception masked (FLDCW loads 037F here), 1/0 left +inf in ST(0).
TEST(X87, TheStateJsonShowsTheUnit) {
  std::string masked = Program;
  masked[17] = '\x7F';  // the control word's low byte: 037F
  const std::string json = StateJsonOf(ProfileImage(masked), "x87_json.bin");
  EXPECT_NE(json.find(R"("x87": {"control": 895, "status": 14372, "tags": 49151, "top": 7, )"
                      R"("st": [{"hex": "7FFF8000000000000000", "value": "inf", "tag": "special"}, )"
                      R"({"hex": "00000000000000000000", "value": "0", "tag": "empty"})"),
            std::string::npos)
      << json;
  EXPECT_EQ(StateJsonOf(ImageWithCode(std::string("\xEB\xFE", 2)), "x87_json_legacy.bin").find("x87"), std::string::npos);
}

// zavik-run's --trace spells the x87 instructions and what they changed of the unit.
TEST(X87, TheTraceShowsTheInstructionsAndTheUnit) {
  const std::string trace = TempFile("x87_trace.txt", "");
  const std::string command = std::string("'") + ZAVIK_RUN + "' --ticks 1 --trace '" + trace + "' '" +
                              TempFile("x87_trace.bin", ProfileImage(Program)) + "' 2>/dev/null";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << command;
  std::ifstream in(trace);
  std::stringstream text;
  text << in.rdbuf();
  for (const char* line : {"D9 EB                 fldpi ; TOP=6 ST0=4000C90FDAA22168C235 FSW=3000",
                           "D9 FA                 fsqrt ; ST0=3FFFDDB3D742C265539E FSW=3A20",
                           "DE F9                 fdivp st(1), st ; FSW=B0A4"})
    EXPECT_NE(text.str().find(line), std::string::npos) << line << "\n" << text.str();
}

// FLD1 in a legacy image: the undefined opcode's pause, as before.
TEST(X87, ALegacyImageRefusesTheEscapeOpcodes) {
  Rig rig(TempFile("x87_legacy.bin", ImageWithCode(std::string("\xD9\xE8\xEB\xFE", 4))));
  rig.Instructions(2);  // the jump to the code, then FLD1
  EXPECT_NE(rig.LogText().find("PANIC : D9E8"), std::string::npos) << rig.LogText();
  EXPECT_EQ(rig.p().cpu.Fpu, fpu::FpuState{});
}

}  // namespace
}  // namespace zavik
