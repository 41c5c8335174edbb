// Encodings the machine does not support end the program at once, some after a message
// box; and random bytes run as code never crash the player.
#include <random>

#include "fixture.h"

namespace zavik::test {
namespace {

TEST(Unsupported, EndAtOnce) {
  struct Row { const char* name; std::string code; long steps; const char* box; };
  const Row rows[] = {
      {"0x82", Code({0x82, 0xC0, 0x01}), 1, nullptr},
      {"test under 0x66", Code({0x66, 0x85, 0xC0}), 2, "TEST REG16, REG/MEM"},
      {"F7 under 0x66", Code({0x66, 0xF7, 0xD0}), 2, "F6-F7(GroupC):TEST/NOT/NEG/MUL/IMUL/DIV/IDIV reg/mem16"},
      {"imul of the accumulator", Code({0xF7, 0xE9}), 1, "5"},
      {"byte idiv", Code({0xF6, 0xF9}), 1, nullptr},
      {"idiv with EDX not a sign", Code({0xBA}) + Le32(5) + Code({0xF7, 0xF9}), 2, nullptr},
      {"jmp far through memory", Code({0xFF, 0x2D}) + Le32(0), 1, "5"},
      {"far call to a non-gate selector", Code({0xFF, 0x1D}) + Le32(0x40), 1, nullptr},
      {"far call with a register operand", Code({0xFF, 0xD8}), 1, nullptr},
      {"jp", Code({0x7A, 0x00}), 1, nullptr},
      {"jnp rel32", Code({0x0F, 0x8B}) + Le32(0), 1, nullptr},
      {"setp", Code({0x0F, 0x9A, 0xC0}), 1, nullptr},
      {"enter", Code({0xC8, 0x00, 0x00, 0x00}), 1, "No function of 0xC8"},
      {"pop r/m with reg 1", Code({0x8F, 0xC8}), 1, nullptr},
      {"pushf under 0x66", Code({0x66, 0x9C}), 2, nullptr},
      {"popf under 0x66", Code({0x66, 0x9D}), 2, nullptr},
      {"movsw", Code({0x66, 0xA5}), 2, nullptr},
      {"scasw", Code({0x66, 0xAF}), 2, nullptr},
      {"lods with an override", Code({0x2E, 0xAC}), 2, nullptr},
      {"16-bit register source", Code({0x66, 0x8B, 0xC3}), 2, nullptr},
      {"16-bit register source of add", Code({0x66, 0x03, 0xC3}), 2, nullptr},
      {"mov ds, ax", Code({0x66, 0x8E, 0xD8}), 2, nullptr},
      {"movzx from a word register under 0x66", Code({0x66, 0x0F, 0xB7, 0xC3}), 2, nullptr},
      {"imul r16, r16, imm", Code({0x66, 0x6B, 0xCB, 0x03}), 2, nullptr},
      {"segment register 6", Code({0x8C, 0xF0}), 1, nullptr},
      {"segment register 7", Code({0x8E, 0xF8}), 1, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Machine1 t(r.code);
    t.SetDataDword(0x44, 0x100);  // a selector in 16..0x1FF for the far call
    t.Run(r.steps + 5);
    EXPECT_TRUE(t.p().Ended());
    EXPECT_EQ(t.p().ExitStatus(), 1);
    EXPECT_EQ(t.p().EndReason().rfind("unsupported instruction ", 0), 0u) << t.p().EndReason();
    EXPECT_EQ(t.cpu().InstrCount, r.steps - 1);  // the unsupported instruction is not counted
    if (r.box) {
      ASSERT_EQ(t.rig.host.boxes.size(), 1u);
      EXPECT_EQ(t.rig.host.boxes[0], r.box);
    } else {
      EXPECT_TRUE(t.rig.host.boxes.empty());
    }
  }
}

TEST(Unsupported, TheReasonNamesTheBytesAndThePrefixes) {
  Machine1 t(Code({0x66, 0xA5}));
  t.Run(2);
  EXPECT_EQ(t.p().EndReason(), "unsupported instruction 66 A5 00 00 00 00 00 ... at 00000019: MOVSW");
}

// Random code: every run either goes on, pauses with its log entry, or ends at once;
// the player never crashes and never touches memory outside the guest arrays.
TEST(RandomCode, RunsOrStopsCleanly) {
  std::mt19937 random(20261220);
  for (int image = 0; image < 300; ++image) {
    std::string code;
    const int length = 16 + static_cast<int>(random() % 512);
    for (int i = 0; i < length; ++i) code += static_cast<char>(random());
    const uint32_t dataSize = 1 + random() % 0x4000;
    Machine1 t(code, dataSize);
    for (int r = EAX; r <= EDI; ++r) t.SetReg(r, random() % 3 == 0 ? random() : random() % (dataSize + 64));
    for (int tick = 0; tick < 8 && !t.p().Ended(); ++tick) {
      t.Tick();
      if (!t.p().con.Check1[TEmu]) {  // paused: it said why
        EXPECT_FALSE(t.p().con.Log.Empty()) << "image " << image;
        t.p().run.SetToggle(TEmu, true);
        t.p().run.SetToggle(TStep, false);
      }
    }
    if (t.p().Ended()) {
      EXPECT_FALSE(t.p().EndReason().empty()) << "image " << image;
    }
  }
}

}  // namespace
}  // namespace zavik::test
