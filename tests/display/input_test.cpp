// Signal definitions, key translation and the mouse events, through the real PostEvent.
#include <limits>

#include "display/input.h"
#include "display_rig.h"

namespace zavik::test {
namespace {

// Drives keyboard and mouse handlers and checks which signals reach the application. Each test
// first stores a definition with Define: a kind, an inclusive code range from first to first +
// span, and a base. An event whose code falls in the range arrives as base + (code - first), so
// the expected numbers below follow from that sum. The constructor opens the window before any
// event is sent, and that window is slot 0, which nearly every event here names. Signals() keeps
// what was sent earlier, so later expectations in a test repeat the earlier values.
class InputTest : public DisplayTest {
 protected:
  InputTest() {
    OpenWindow(160, 80);
    InitSignals();
  }
  // SignalDefine span, kind, first, aux, extra flag, base.
  void Define(uint32_t span, uint32_t kind, uint32_t first, uint32_t base) { Run({0x68, span, kind, first, 0, 0, base}); }
  // Plays a whole keystroke, each event in its own Enter; a ch of 0 leaves out the press, as for a
  // key that types no character.
  void Key(int vk, int16_t ch) {
    p().Enter([&] { KeyDown(p(), 0, vk); });
    if (ch) p().Enter([&] { KeyPress(p(), 0, ch); });
    p().Enter([&] { KeyUp(p(), 0, vk); });
  }
  const std::vector<SignalDefEntry>& Table() { return p().svc.SignalDefTable; }
};

TEST_F(InputTest, TypedCharactersSendTheirKeyPressOnly) {
  // The range is 0x20 to 0x7E, so 'a' (0x61) gives 0x100 + 0x41 = 0x141, while the down and up
  // codes carry flags that put them above it.
  Define(0x5E, 0x100, 0x20, 0x100);
  Key('A', 'a');
  EXPECT_EQ(Signals(), std::vector<uint32_t>{0x141});
}

TEST_F(InputTest, KeyTranslationTable) {
  struct Case {
    int code;
    bool arrow;
    int32_t translated;
  };
  // Digits turn into arrow codes only while the toggle is on, and '5' has no arrow. 0x26 and the
  // negative double-byte code pass through unchanged.
  const Case cases[] = {{13, false, 0xA0}, {8, false, 0xA1}, {9, false, 0xA2}, {'2', false, '2'}, {'2', true, 0xAF},
                        {'4', true, 0xAC}, {'6', true, 0xAD}, {'8', true, 0xAE}, {'5', true, '5'}, {0x26, true, 0x26},
                        {-0x7D60, false, -0x7D60}};
  for (const Case& c : cases) {
    p().con.Set(TArrow, c.arrow);
    EXPECT_EQ(TranslateKey(p(), c.code), c.translated) << c.code << (c.arrow ? " arrow" : "");
  }
}

TEST_F(InputTest, KeyDownAndUpCarryTheirFlags) {
  Define(0xFFFF, 0x100, 0x1000, 0x10000);  // down codes 0x1000 to 0x10FFF... and up codes
  // Enter is translated to 0xA0 first, then down adds 0x1000 and up adds 0x5000: 0x50A0 - 0x1000 +
  // 0x10000 = 0x140A0.
  Key(13, 0);
  Key(0x25, 0);
  EXPECT_EQ(Signals(), (std::vector<uint32_t>{0x100A0, 0x140A0, 0x10025, 0x14025}));
}

TEST_F(InputTest, SpanIncludesBothEnds) {
  // Covers 0xA0 and 0xA1 only, so Tab, translated to 0xA2, falls just outside.
  Define(1, 0x100, 0xA0, 0x500);
  p().Enter([&] {
    KeyPress(p(), 0, 13);
    KeyPress(p(), 0, 8);
    KeyPress(p(), 0, 9);
  });
  EXPECT_EQ(Signals(), (std::vector<uint32_t>{0x500, 0x501}));
}

TEST_F(InputTest, DoubleByteKeyPressesArriveNegative) {
  // As a signed number first is -0x8000 and the range ends at -1. The press 0x82A0 is -0x7D60 as
  // an int16_t, which lies 0x2A0 above first.
  Define(0x7FFF, 0x100, 0xFFFF8000u, 0x20000);
  p().Enter([&] { KeyPress(p(), 0, static_cast<int16_t>(0x82A0)); });
  EXPECT_EQ(Signals(), std::vector<uint32_t>{0x20000 + 0x02A0});
}

TEST_F(InputTest, ArrowDefinitionsSwitchTheArrowToggleOn) {
  Define(3, 0x100, 0xAC, 0x40);
  EXPECT_TRUE(p().con.Check1[TArrow]);
  // With the toggle on, '8' becomes 0xAE, two above first, hence 0x42.
  p().Enter([&] { KeyPress(p(), 0, '8'); });
  EXPECT_EQ(Signals(), std::vector<uint32_t>{0x42});
}

TEST_F(InputTest, ArrowRangesAreRecognisedByEitherEnd) {
  Define(0x20, 0x100, 0x90, 0);  // ends at 0xB0: neither end in 0xAC..0xAF
  EXPECT_FALSE(p().con.Check1[TArrow]);
  Define(0x10, 0x100, 0x9E, 0);  // ends at 0xAE
  EXPECT_TRUE(p().con.Check1[TArrow]);
}

TEST_F(InputTest, TheTableFillsFromTheFrontAndMarksItsEnd) {
  p().svc.SignalDefTable[1].kind = 0x100;  // a stale entry beyond the end
  Define(5, 0x10, 1, 0x30);
  EXPECT_EQ(Table()[0].kind, 0x10u);
  EXPECT_EQ(Table()[0].base, 0x30u);
  EXPECT_EQ(Table()[0].span, 5u);
  EXPECT_EQ(Table()[1].kind, 0u);
  // Occupies every entry but the last, since a kind of 0 is what marks an entry as free.
  for (size_t i = 1; i + 1 < Table().size(); ++i) p().svc.SignalDefTable[i].kind = 0x10;
  Define(1, 0x100, 1, 1);  // into the last entry: there is none after it to clear
  EXPECT_EQ(Table().back().kind, 0x100u);
  Define(1, 0x100, 2, 2);  // full: silently not stored
  EXPECT_EQ(Table().back().first, 1u);
}

TEST_F(InputTest, AnUnknownKindIsShownAndStillStored) {
  Define(1, 0x300, 0, 0);
  ASSERT_EQ(host().boxes.size(), 1u);
  EXPECT_EQ(host().boxes[0], "0x300");
  EXPECT_EQ(Table()[0].kind, 0x300u);
}

TEST_F(InputTest, MouseEventsWithAPrefix) {
  Define(0x22, 0x200, 0x1010, 0x7000);
  EXPECT_EQ(p().svc.MouseCodePrefix, 1u);
  p().Enter([&] { MouseDown(p(), 0, 58.4, 79.6, ButtonLeft); });
  // 58.4 and 79.6 are rounded to 58 and 80, then the origin (8, 29) is taken off, giving 50 and
  // 51. The second position still goes in because exactly 4 doublewords are pending, not more.
  p().Enter([&] { MouseUp(p(), 0, 58, 80, ButtonLeft); });
  // Position signals carry lastX and lastY, relative to the content origin.
  EXPECT_EQ(Signals(), (std::vector<uint32_t>{0x7000, 50, 51, 0x7010, 0x7000, 50, 51, 0x7020}));
  p().Enter([&] { MouseMove(p(), 0, 20, 40, 0); });
  EXPECT_EQ(Signals().size(), 8u) << "a position is dropped while more than 4 doublewords are pending";
  p().svc.SignalBuffer.Pending = 0;  // the application has taken them
  p().Enter([&] { MouseMove(p(), 0, 20, 40, 0); });
  EXPECT_EQ(Signals(), (std::vector<uint32_t>{0x7000, 50, 51, 0x7010, 0x7000, 50, 51, 0x7020, 0x7000, 12, 11}));
}

TEST_F(InputTest, WithoutAPrefixMovesAreNotReported) {
  Define(0x40, 0x200, 0x0, 0x100);
  p().Enter([&] {
    MouseMove(p(), 0, 30, 40, 0);
    MouseDown(p(), 0, 30, 40, ButtonRight);
    MouseUp(p(), 0, 30, 40, ButtonRight);
  });
  // The move sends nothing by itself; each button event sends its own position ahead of the button
  // signal.
  EXPECT_EQ(Signals(), (std::vector<uint32_t>{0x110, 22, 11, 0x121, 0x110, 22, 11, 0x131}));
}

TEST_F(InputTest, PositionsOutsideTheIntegerRangeAreHeldAtItsEdges) {
  Define(0x40, 0x200, 0x1000, 0x100);
  struct Case {
    const char* name;
    double x, y;
    uint32_t signalX, signalY;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Inputs add back the origin of 8 and 29, so the limits are tested after the subtraction. NaN
  // becomes 0 and leaves the other coordinate alone.
  const Case cases[] = {
      {"2^31 and more", 2147483648.0 + 8, 4294967296.0 * 4, 0x7FFFFFFF, 0x7FFFFFFF},
      {"far below", -1e12, -2147483649.0 - 29, 0x80000000, 0x80000000},
      {"the largest that fits", 2147483647.0 + 8, -2147483648.0 + 29, 0x7FFFFFFF, 0x80000000},
      {"not a number", nan, 30, 0, 1},
      {"infinite", std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 0x7FFFFFFF,
       0x80000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the second case onward would be dropped for too many pending doublewords.
    p().svc.SignalBuffer.Pending = 0;
    const size_t before = Signals().size();
    p().Enter([&] { MouseMove(p(), 0, c.x, c.y, 0); });
    const std::vector<uint32_t> after = Signals();
    ASSERT_EQ(after.size(), before + 3);
    EXPECT_EQ(after[before + 1], c.signalX);
    EXPECT_EQ(after[before + 2], c.signalY);
  }
}

TEST_F(InputTest, EventsOnAClosedSlotAreIgnored) {
  Define(0x40, 0x200, 0x0, 0x100);
  p().Enter([&] {
    MouseDown(p(), 5, 30, 40, ButtonLeft);
    MouseDown(p(), -1, 30, 40, ButtonLeft);
    MouseUp(p(), 99, 30, 40, ButtonLeft);
  });
  EXPECT_TRUE(Signals().empty());
}

}  // namespace
}  // namespace zavik::test
