// Font requests, TextDecode and the FontCode arithmetic.
#include "display/font_code.h"
#include "display_rig.h"

namespace zavik::test {
namespace {

// Runs the font commands 0xE0, 0xE8 and 0xEC as guest command lists and checks what they leave
// behind: codes in data memory, message boxes, signals and the end of the program. Text goes from
// SourceAt through Decode to 32-bit codes at DestAt, with 0x4E00 added to single bytes and pairs
// numbered from 0x400. The last test calls the code arithmetic directly, with no player.
constexpr int32_t DestAt = 0xB000;

class FontsTest : public DisplayTest {
 protected:
  void Decode(const std::string& bytes, int32_t length, uint32_t options = 1) {
    PokeBytes(SourceAt, bytes);
    Run({0xEC, options, static_cast<uint32_t>(length), SourceAt, 15, DestAt, 15, 0x4E00, 0x400});
  }
};

TEST_F(FontsTest, ShiftJisDecodesIntoFontCodes) {
  Decode(std::string("\x41\x82\xA0\x00", 4), 3);
  EXPECT_EQ(Peek32(DestAt), 0x4E41u);
  // Pair 0x82 0xA0 is row 1, column 95, as trails start at 0x40 and leave out 0x7F: 0x400 + 2 *
  // (188 + 95) = 0x636, with the odd code after it for the second half.
  EXPECT_EQ(Peek32(DestAt + 4), 0x636u);
  EXPECT_EQ(Peek32(DestAt + 8), 0x637u);
  EXPECT_EQ(Peek32(DestAt + 12), 0u);
}

TEST_F(FontsTest, ALeadByteAtTheEndPairsWithTheByteBeyond) {
  // The length covers only the lead byte, yet the 0x40 after it is read as its trail.
  Decode("\x81\x40", 1);
  EXPECT_EQ(Peek32(DestAt), 0x400u);
  EXPECT_EQ(Peek32(DestAt + 4), 0x401u);
}

TEST_F(FontsTest, TrailByte7FMakesNoPair) {
  Decode("\x81\x7F", 2);
  EXPECT_EQ(Peek32(DestAt), 0x4E81u);
  EXPECT_EQ(Peek32(DestAt + 4), 0x4E7Fu);
}

TEST_F(FontsTest, DecodingStopsAtTheEndOfDataMemory) {
  PokeBytes(SourceAt, "AB");
  const uint32_t end = p().cpu.DataMemory.size;
  // The output starts four bytes before the end of memory, so only the code for 'A' fits; the huge
  // length must neither carry the decoder further nor end the program.
  Run({0xEC, 1, 0x7FFFFFFF, SourceAt, 15, end - 4, 15, 0, 0x400});
  EXPECT_EQ(Peek32(static_cast<int32_t>(end) - 4), static_cast<uint32_t>('A'));
  EXPECT_FALSE(p().Ended());
}

TEST_F(FontsTest, EucTextAsksAndNoEnds) {
  Run({0xEC, 3, 1, SourceAt, 15, DestAt, 15, 0, 0x400, 0, 0});
  ASSERT_EQ(host().boxes.size(), 2u);
  EXPECT_EQ(host().boxes[0], "EUCテキストには対応していません\n無視しますか?");
  EXPECT_EQ(host().boxes[1], "テキストデコードで中断しました。");
  EXPECT_TRUE(p().Ended());
}

TEST_F(FontsTest, NewFontRequestsSendTheReplySignal) {
  InitSignals();
  // Font number 0xFFFFFF, reply mode 0: the signal 4 without a question.
  Run({0xE0, 0xC0FFFFFF, 0, 0});
  EXPECT_TRUE(host().boxes.empty());
  // Font 0x11 asks about the system JIS font first; Yes, then reply mode 1 with 0x77.
  host().answerYes = true;
  Run({0xE0, 0xC0000011, 0, 1, 0x77});
  ASSERT_EQ(host().boxes.size(), 1u);
  EXPECT_EQ(host().boxes[0], "システムJIS+MSフォントは準備できません\n無視しますか?");
  Run({0xE0, 0xC0000005, 0, 0});
  EXPECT_EQ(host().boxes.back(), "新しいフォントは準備できません\nopt:C0000005\n無視しますか?");
  EXPECT_EQ(Signals(), (std::vector<uint32_t>{4, 0x77, 4}));
}

TEST_F(FontsTest, UserAndSystemFontsAskAndNoEnds) {
  host().answerYes = true;
  // EBX just past the closing zero shows that the list was read to its end: six words and the zero
  // make 7 * 4 bytes.
  EXPECT_EQ(Run({0xE0, 0x1, 9, 9, 9, 9}), static_cast<uint32_t>(ListAt + 7 * 4));
  EXPECT_EQ(host().boxes.back(), "ユーザーフォントには対応していません\n無視しますか?");
  EXPECT_EQ(Run({0xE0, 0x80000000, 9}), static_cast<uint32_t>(ListAt + 4 * 4));
  EXPECT_EQ(host().boxes.back(), "システムフォントを読み込む事はできません\n無視しますか?");
  host().answerYes = false;
  Run({0xE0, 0x1, 9, 9, 9, 9});
  EXPECT_EQ(host().boxes.back(), "フォント定義で中断されました。");
  EXPECT_TRUE(p().Ended());
}

TEST_F(FontsTest, FontsetSelectOnlyInforms) {
  Run({0xE8, 1, 2, 3, 0x1000000, 0, 0});
  Run({0xE8, 0, 2, 3, 5, 6, 7});
  EXPECT_TRUE(host().boxes.empty());
  Run({0xE8, 1, 2, 3, 0x1000000, 0xAB, 0});
  ASSERT_EQ(host().boxes.size(), 1u);
  EXPECT_EQ(host().boxes[0], "ユーザーフォントは無視されます。\ntype:1   Fontset:2\nSlots:3   num:1000000\nsrc:AB   dest:0");
}

TEST(FontCode, ShiftJisPairsOfDoubleWidthCodes) {
  struct Case {
    uint32_t code;
    uint8_t lead, trail;
  };
  // Codes come in twos, so 0x401 names the same pair as 0x400. Column 63 skips trail 0x7F, row 31
  // jumps from lead 0x9F to 0xE0, and row 59, column 187 gives 0xFC 0xFC.
  for (const Case& c : {Case{0x400, 0x81, 0x40}, Case{0x401, 0x81, 0x40}, Case{0x636, 0x82, 0xA0},
                        Case{0x400 + 2 * 62, 0x81, 0x7E}, Case{0x400 + 2 * 63, 0x81, 0x80},
                        Case{0x400 + 2 * 188 * 31, 0xE0, 0x40}, Case{0x400 + 2 * (188 * 59 + 187), 0xFC, 0xFC}}) {
    const SjisPair pair = SjisOfFontCode(c.code);
    EXPECT_EQ(pair.lead, c.lead) << std::hex << c.code;
    EXPECT_EQ(pair.trail, c.trail) << std::hex << c.code;
    EXPECT_EQ(JisOfSjis(c.lead, c.trail, 0x400), c.code & ~1u);
  }
  EXPECT_TRUE(IsSingleWidth(0x3FF));
  EXPECT_TRUE(IsSingleWidth(0x4E41));
  EXPECT_FALSE(IsSingleWidth(0x4F00));
}

}  // namespace
}  // namespace zavik::test
