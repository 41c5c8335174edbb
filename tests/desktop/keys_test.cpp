// The translation of Qt keys to virtual-key numbers and of typed characters to CP932.
#include <gtest/gtest.h>

#include <QMetaEnum>
#include <cstdio>
#include <string>

#include "host/qt/keys.h"

namespace zavik {
namespace {

// Checks key and character translation against tables of expected numbers. KeyCase rows go to
// VirtualKey with the Qt key and its modifiers together, because one Qt key can stand for several
// physical keys: Key_Asterisk is 0x6A on the keypad but 0x38 with Shift. CharCase rows go through
// Cp932Code, whose result may hold no value. Two plain tests at the end cover input without a code
// and a string of several characters.
struct KeyCase {
  int qtKey;
  Qt::KeyboardModifiers modifiers;
  int vk;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in KeyCase's
// namespace; otherwise failures show raw bytes. std::hex persists on the stream, so the modifiers
// and vk come out in hex too.
void PrintTo(const KeyCase& c, std::ostream* out) {
  *out << "Qt key 0x" << std::hex << c.qtKey << ", modifiers 0x" << c.modifiers.toInt() << " -> 0x" << c.vk;
}

class VirtualKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(VirtualKeyTest, MapsToWindowsNumber) {
  const KeyCase& c = GetParam();
  // std::hex affects only this message; GoogleTest prints the two compared numbers in decimal, so
  // 0x25 appears as 37.
  EXPECT_EQ(VirtualKey(c.qtKey, c.modifiers), c.vk) << "Qt key 0x" << std::hex << c.qtKey;
}

// "Key_Down_Keypad": the Qt key's own name and the modifier that matters.
std::string KeyCaseName(const ::testing::TestParamInfo<KeyCase>& info) {
  // valueToKey returns null for a number that names no key, as in the row with key 0, and a
  // std::string must not be built from null.
  const char* key = QMetaEnum::fromType<Qt::Key>().valueToKey(info.param.qtKey);
  std::string name = key ? key : "NoKey";
  // Test names within a suite must be unique. Key_Plus appears once with Keypad and once with
  // Shift, and only these suffixes tell the rows apart; rows differing in another modifier alone
  // would clash.
  if (info.param.modifiers.testFlag(Qt::KeypadModifier)) name += "_Keypad";
  if (info.param.modifiers.testFlag(Qt::ShiftModifier)) name += "_Shift";
  return name;
}

constexpr Qt::KeyboardModifiers None = Qt::NoModifier;
constexpr Qt::KeyboardModifiers Keypad = Qt::KeypadModifier;
constexpr Qt::KeyboardModifiers Shift = Qt::ShiftModifier;

// An expected 0 means that no virtual key exists. Keypad digits count up from 0x60, so Key_7 gives
// 0x67, while a keypad arrow keeps its ordinary number. Shifted symbols follow the US layout:
// Key_At is on the 2 key, hence 0x32.
INSTANTIATE_TEST_SUITE_P(
    Keys, VirtualKeyTest,
    ::testing::Values(
        // Letters and digits are their upper-case ASCII codes, whatever the modifiers.
        KeyCase{Qt::Key_A, None, 0x41}, KeyCase{Qt::Key_Z, Shift, 0x5A}, KeyCase{Qt::Key_0, None, 0x30},
        KeyCase{Qt::Key_9, None, 0x39},
        // Editing and control keys.
        KeyCase{Qt::Key_Return, None, 13}, KeyCase{Qt::Key_Enter, Keypad, 13},
        KeyCase{Qt::Key_Backspace, None, 8}, KeyCase{Qt::Key_Tab, None, 9}, KeyCase{Qt::Key_Backtab, Shift, 9},
        KeyCase{Qt::Key_Escape, None, 27}, KeyCase{Qt::Key_Space, None, 0x20},
        KeyCase{Qt::Key_Shift, Shift, 0x10}, KeyCase{Qt::Key_Control, None, 0x11}, KeyCase{Qt::Key_Alt, None, 0x12},
        KeyCase{Qt::Key_Pause, None, 0x13}, KeyCase{Qt::Key_CapsLock, None, 0x14},
        // Navigation: the arrows 0x25-0x28, also on the keypad without NumLock.
        KeyCase{Qt::Key_Left, None, 0x25}, KeyCase{Qt::Key_Up, None, 0x26}, KeyCase{Qt::Key_Right, None, 0x27},
        KeyCase{Qt::Key_Down, None, 0x28}, KeyCase{Qt::Key_Down, Keypad, 0x28}, KeyCase{Qt::Key_PageUp, None, 0x21},
        KeyCase{Qt::Key_PageDown, None, 0x22}, KeyCase{Qt::Key_End, None, 0x23}, KeyCase{Qt::Key_Home, None, 0x24},
        KeyCase{Qt::Key_Insert, None, 0x2D}, KeyCase{Qt::Key_Delete, None, 0x2E},
        // Function keys.
        KeyCase{Qt::Key_F1, None, 0x70}, KeyCase{Qt::Key_F12, None, 0x7B}, KeyCase{Qt::Key_F24, None, 0x87},
        // The keypad's digits and operators have numpad numbers.
        KeyCase{Qt::Key_0, Keypad, 0x60}, KeyCase{Qt::Key_7, Keypad, 0x67}, KeyCase{Qt::Key_Asterisk, Keypad, 0x6A},
        KeyCase{Qt::Key_Plus, Keypad, 0x6B}, KeyCase{Qt::Key_Minus, Keypad, 0x6D},
        KeyCase{Qt::Key_Period, Keypad, 0x6E}, KeyCase{Qt::Key_Slash, Keypad, 0x6F},
        KeyCase{Qt::Key_NumLock, None, 0x90},
        // The punctuation keys, unshifted and shifted, outside the keypad.
        KeyCase{Qt::Key_Semicolon, None, 0xBA}, KeyCase{Qt::Key_Colon, Shift, 0xBA},
        KeyCase{Qt::Key_Equal, None, 0xBB}, KeyCase{Qt::Key_Plus, Shift, 0xBB}, KeyCase{Qt::Key_Comma, None, 0xBC},
        KeyCase{Qt::Key_Minus, None, 0xBD}, KeyCase{Qt::Key_Underscore, Shift, 0xBD},
        KeyCase{Qt::Key_Period, None, 0xBE}, KeyCase{Qt::Key_Slash, None, 0xBF}, KeyCase{Qt::Key_Question, Shift, 0xBF},
        KeyCase{Qt::Key_QuoteLeft, None, 0xC0}, KeyCase{Qt::Key_BracketLeft, None, 0xDB},
        KeyCase{Qt::Key_Backslash, None, 0xDC}, KeyCase{Qt::Key_BracketRight, None, 0xDD},
        KeyCase{Qt::Key_Apostrophe, None, 0xDE}, KeyCase{Qt::Key_QuoteDbl, Shift, 0xDE},
        // A shifted digit names its digit key.
        KeyCase{Qt::Key_Exclam, Shift, 0x31}, KeyCase{Qt::Key_At, Shift, 0x32}, KeyCase{Qt::Key_ParenRight, Shift, 0x30},
        KeyCase{Qt::Key_Asterisk, Shift, 0x38},
        // Japanese input keys.
        KeyCase{Qt::Key_Henkan, None, 0x1C}, KeyCase{Qt::Key_Muhenkan, None, 0x1D},
        KeyCase{Qt::Key_Zenkaku_Hankaku, None, 0x19},
        // Keys without a virtual key.
        KeyCase{Qt::Key_unknown, None, 0}, KeyCase{Qt::Key_VolumeUp, None, 0}, KeyCase{0, None, 0}),
    KeyCaseName);

struct CharCase {
  const char* utf8;
  int code;  // as a signed 16-bit value
};

// The mask drops the sign extension: 0x82A0 is held as -32096 and would otherwise print as
// ffff82a0.
void PrintTo(const CharCase& c, std::ostream* out) {
  *out << "code 0x" << std::hex << (static_cast<unsigned>(c.code) & 0xFFFF);
}

class Cp932CodeTest : public ::testing::TestWithParam<CharCase> {};

// "U3042": the character's code point.
std::string CharCaseName(const ::testing::TestParamInfo<CharCase>& info) {
  // toUcs4 joins surrogate pairs, so a character beyond U+FFFF still counts as one code point.
  // Only the first one enters the name.
  const QList<uint> points = QString::fromUtf8(info.param.utf8).toUcs4();
  char name[16];
  std::snprintf(name, sizeof name, "U%04X", points.isEmpty() ? 0u : static_cast<unsigned>(points[0]));
  return name;
}

TEST_P(Cp932CodeTest, Encodes) {
  const CharCase& c = GetParam();
  const auto code = Cp932Code(QString::fromUtf8(c.utf8));
  // A fatal assertion, because the next check dereferences the optional.
  ASSERT_TRUE(code.has_value()) << c.utf8;
  EXPECT_EQ(*code, c.code) << c.utf8;
}

// Double-byte codes wrap when cast to 16 bits: 0x82A0 is 33440, minus 65536 gives -32096.
// Half-width katakana must not be widened from a signed char, or 0xB1 would become -79 instead of
// 177.
INSTANTIATE_TEST_SUITE_P(
    Characters, Cp932CodeTest,
    ::testing::Values(CharCase{"a", 0x61}, CharCase{"Z", 0x5A}, CharCase{"~", 0x7E}, CharCase{"\r", 13},
                      CharCase{"\x1b", 27}, CharCase{"\x01", 1},
                      // Half-width katakana: one byte, positive.
                      CharCase{"ｱ", 0xB1}, CharCase{"｡", 0xA1}, CharCase{"ﾟ", 0xDF},
                      // Double-byte characters: lead * 256 + trail, negative.
                      CharCase{"あ", static_cast<int16_t>(0x82A0)}, CharCase{"漢", static_cast<int16_t>(0x8ABF)},
                      CharCase{"Ａ", static_cast<int16_t>(0x8260)}, CharCase{"　", static_cast<int16_t>(0x8140)},
                      CharCase{"￥", static_cast<int16_t>(0x818F)}),
    CharCaseName);

// An empty string has no character to encode, CP932 has no euro sign, and the emoji is a surrogate
// pair in the QString.
TEST(Cp932Code, RefusesWhatItCannotEncode) {
  EXPECT_FALSE(Cp932Code(QString()).has_value());
  EXPECT_FALSE(Cp932Code(QString::fromUtf8("€")).has_value());
  EXPECT_FALSE(Cp932Code(QString::fromUtf8("😀")).has_value());
}

// The emoji is skipped without a substitute and does not end the conversion: four characters go
// in, three codes come out, the last from after the gap.
TEST(Cp932Codes, KeepsEncodableCharactersInOrder) {
  const std::vector<int16_t> codes = Cp932Codes(QString::fromUtf8("aあ😀ｱ"));
  // The extra parentheses keep the macro from splitting its argument at the commas inside the
  // braces.
  EXPECT_EQ(codes, (std::vector<int16_t>{0x61, static_cast<int16_t>(0x82A0), 0xB1}));
}

}  // namespace
}  // namespace zavik
