// CP932 both ways: single bytes, pairs, whole texts, and the pair table against Qt's
// Shift-JIS converter, which the player's printing was first built on.
#include <gtest/gtest.h>

#include <QStringDecoder>

#include "display/font_code.h"
#include "display/text_codec.h"
#include "display/utf8.h"

namespace zavik {
namespace {

TEST(Cp932Decode, SingleBytes) {
  struct Case {
    uint8_t byte;
    char32_t expected;
  };
  for (const Case& c : {Case{0x41, U'A'}, Case{0x5C, U'\\'}, Case{0x7E, U'~'}, Case{0x20, U' '},
                        Case{0xA1, 0xFF61}, Case{0xB1, 0xFF71}, Case{0xDF, 0xFF9F}, Case{0x00, 0},
                        Case{0x0D, 0}, Case{0x7F, 0}, Case{0x80, 0}, Case{0x81, 0}, Case{0xA0, 0},
                        Case{0xE0, 0}, Case{0xFD, 0}, Case{0xFF, 0}})
    EXPECT_EQ(DecodeCp932Byte(c.byte), c.expected) << std::hex << int{c.byte};
}

TEST(Cp932Decode, PairsAndTexts) {
  EXPECT_EQ(DecodeCp932Pair(0x82, 0xA0), U'あ');
  EXPECT_EQ(DecodeCp932Pair(0x81, 0x5F), U'＼');
  EXPECT_EQ(DecodeCp932Pair(0x88, 0x9F), U'亜');
  EXPECT_EQ(DecodeCp932Pair(0x82, 0x7F), 0u);   // no trail byte
  EXPECT_EQ(DecodeCp932Pair(0x85, 0x40), 0u);   // an empty row
  EXPECT_EQ(DecodeCp932Pair(0x41, 0x41), 0u);   // no lead byte
  EXPECT_EQ(Cp932ToUtf8("A\x82\xA0\xB1\\"), "Aあｱ\\");
  EXPECT_EQ(Cp932ToUtf8("\x82"), "");  // a lone lead byte
  EXPECT_EQ(Cp932ToUtf8("\x82\x7F" "A"), "A");
}

// Every lead and trail byte pair decodes to what Qt's converter gives (0 where it marks
// the pair as no character), so that printed text and captions stay as they were.
TEST(Cp932Decode, EveryPairAsQtDecodesIt) {
  int characters = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead)
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (!IsSjisLead(static_cast<uint8_t>(lead)) || !IsSjisTrail(static_cast<uint8_t>(trail))) continue;
      QStringDecoder decoder("Shift_JIS", QStringDecoder::Flag::Stateless);
      ASSERT_TRUE(decoder.isValid());
      const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      const std::u32string qt = QString(decoder.decode(QByteArrayView(bytes, 2))).toStdU32String();
      const bool none = decoder.hasError() || qt.find(U'\x1A') != qt.npos || qt.find(U'\xFFFD') != qt.npos;
      const char32_t ours = DecodeCp932Pair(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail));
      if (none) EXPECT_EQ(ours, 0u) << std::hex << lead << ' ' << trail;
      else EXPECT_EQ(std::u32string(1, ours), qt) << std::hex << lead << ' ' << trail;
      characters += ours != 0;
    }
  EXPECT_GT(characters, 9000);  // the converter was there: the table is not empty
}

TEST(Cp932Encode, Characters) {
  struct Case {
    char32_t c;
    std::optional<uint16_t> code;
  };
  for (const Case& c : {Case{U'A', 0x41}, Case{U'\\', 0x5C}, Case{U'\x7F', 0x7F}, Case{0xFF71, 0xB1},
                        Case{U'あ', 0x82A0}, Case{U'亜', 0x889F}, Case{U'＼', 0x815F}, Case{U'～', 0x8160},
                        Case{0xFFE2, 0x81CA},  // ¬: the row 2 pair, not the extension duplicates
                        Case{0x2170, 0xFA40},  // ⅰ: the extension, not the NEC-selected copy
                        Case{0x2160, 0x8754},  // Ⅰ: row 13, not the extension
                        Case{0x00A5, std::nullopt},  // ¥ and the other one-way fits are refused
                        Case{0x2014, std::nullopt}, Case{0x00A0, std::nullopt}, Case{0x1F600, std::nullopt},
                        Case{0xE000, 0xF040}})
    EXPECT_EQ(Cp932CodeOf(c.c), c.code) << std::hex << static_cast<uint32_t>(c.c);
}

// Every code the encoder gives decodes back to its character.
TEST(Cp932Encode, RoundTripsThroughTheDecoder) {
  for (char32_t c = 0x80; c < 0x10000; ++c) {
    const auto code = Cp932CodeOf(c);
    if (!code) continue;
    const char32_t back = *code < 0x100 ? DecodeCp932Byte(static_cast<uint8_t>(*code))
                                        : DecodeCp932Pair(static_cast<uint8_t>(*code >> 8), static_cast<uint8_t>(*code));
    EXPECT_EQ(back, c) << std::hex << static_cast<uint32_t>(c);
  }
}

TEST(Cp932Encode, Texts) {
  EXPECT_EQ(EncodeCp932(U"Aあｱ\\"), std::optional<std::string>("A\x82\xA0\xB1\\"));
  EXPECT_EQ(EncodeCp932(U""), std::optional<std::string>(""));
  EXPECT_EQ(EncodeCp932(U"a¥b"), std::nullopt);
}

TEST(Utf8, BothWays) {
  struct Case {
    std::string utf8;
    std::u32string text;
  };
  for (const Case& c : {Case{"Aあ😀", U"Aあ😀"}, Case{"", U""}, Case{"\xC3\xA9", U"é"},
                        Case{"\x80" "A", U"\xFFFD" "A"},              // a lone continuation byte
                        Case{"\xE3\x81", U"\xFFFD\xFFFD"},            // cut short
                        Case{"\xC0\xAF", U"\xFFFD\xFFFD"},            // an overlong form
                        Case{"\xED\xA0\x80", U"\xFFFD\xFFFD\xFFFD"}})  // a surrogate
    EXPECT_EQ(Utf8ToUtf32(c.utf8), c.text) << c.utf8;
  EXPECT_EQ(Utf32ToUtf8(U"Aあ😀"), "Aあ😀");
  EXPECT_EQ(Utf32ToUtf8(std::u32string(1, 0x110000)), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace zavik
