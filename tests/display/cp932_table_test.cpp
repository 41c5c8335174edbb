// The CP932 table compiled into the player against this machine's C library converter,
// asked afresh for every byte pair and every character, and the pairs that are no
// character.
#include <gtest/gtest.h>
#include <iconv.h>

#include <array>
#include <optional>
#include <string>

#include "display/font_code.h"
#include "display/text_codec.h"

namespace zavik {
namespace {

// One conversion of the C library; `bytes` converted in one go, empty when refused.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (valid()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  std::string operator()(std::string bytes) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::array<char, 16> out{};
    char* src = bytes.data();
    char* dst = out.data();
    size_t left = bytes.size(), room = out.size();
    if (iconv(cd_, &src, &left, &dst, &room) == static_cast<size_t>(-1) || left != 0) return {};
    return std::string(out.data(), dst);
  }

 private:
  iconv_t cd_;
};

std::string Utf32(char32_t c) {
  return {static_cast<char>(c), static_cast<char>(c >> 8), static_cast<char>(c >> 16), static_cast<char>(c >> 24)};
}

// The converter's character for `bytes`: the one character it decodes them to, else 0
// (refused, several characters, or the replacement character).
char32_t ConverterDecodes(Iconv& decode, const std::string& bytes) {
  const std::string out = decode(bytes);
  if (out.size() != 4) return 0;
  char32_t c = 0;
  for (int k = 3; k >= 0; --k) c = (c << 8) | static_cast<uint8_t>(out[k]);
  return c == 0xFFFD ? 0 : c;
}

class Cp932Table : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(decode_.valid() && encode_.valid()) << "this C library has no CP932 converter";
  }
  Iconv decode_{"UTF-32LE", "CP932"};
  Iconv encode_{"CP932", "UTF-32LE"};
};

// Every byte pair, lead and trail or not: the converter's character where the bytes are a
// lead and a trail byte, nothing elsewhere.
TEST_F(Cp932Table, EveryPairDecodesAsTheConverterDecodesIt) {
  int characters = 0;
  for (int lead = 0; lead < 0x100; ++lead)
    for (int trail = 0; trail < 0x100; ++trail) {
      const auto l = static_cast<uint8_t>(lead), t = static_cast<uint8_t>(trail);
      const char32_t expected =
          IsSjisLead(l) && IsSjisTrail(t) ? ConverterDecodes(decode_, {static_cast<char>(l), static_cast<char>(t)}) : 0;
      ASSERT_EQ(DecodeCp932Pair(l, t), expected) << std::hex << lead << ' ' << trail;
      characters += expected != 0;
    }
  EXPECT_GT(characters, 9000);
}

// Every character of the Basic Multilingual Plane and a few beyond: the pair the converter
// encodes it to when that pair decodes back to it, no pair otherwise.
TEST_F(Cp932Table, EveryCharacterEncodesAsTheConverterEncodesIt) {
  int pairs = 0;
  for (char32_t c = 0x80; c < 0x10100; ++c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || (c >= 0xFF61 && c <= 0xFF9F)) continue;  // half-width: single bytes
    const std::string bytes = encode_(Utf32(c));
    std::optional<uint16_t> expected;
    if (bytes.size() == 2 && ConverterDecodes(decode_, bytes) == c && IsSjisLead(static_cast<uint8_t>(bytes[0])) &&
        IsSjisTrail(static_cast<uint8_t>(bytes[1])))
      expected = static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) << 8 | static_cast<uint8_t>(bytes[1]));
    ASSERT_EQ(Cp932CodeOf(c), expected) << std::hex << static_cast<uint32_t>(c);
    pairs += expected.has_value();
  }
  EXPECT_GT(pairs, 9000);
}

// Pairs that are no character print as before: the pair decodes to nothing, and in a text
// the lead byte is dropped and the next byte stands on its own.
TEST(Cp932InvalidPairs, DecodeToNothing) {
  struct Case {
    const char* what;
    uint8_t lead, trail;
    std::string text;  // the pair followed by "A", as UTF-8
  };
  for (const Case& c : {Case{"trail 0x7F", 0x82, 0x7F, "A"},
                        Case{"trail below 0x40", 0x82, 0x3F, "?A"},
                        Case{"trail 0xFD", 0x82, 0xFD, "A"},
                        Case{"empty row 0x85", 0x85, 0x40, "@A"},
                        Case{"empty row 0xEB", 0xEB, 0x40, "@A"},
                        Case{"a gap in row 2", 0x81, 0xAD, "\xEF\xBD\xAD" "A"},
                        Case{"past the extension's end", 0xFC, 0x4C, "LA"},
                        Case{"0x80 is no lead", 0x80, 0x40, "@A"},
                        Case{"0xA0 is no lead", 0xA0, 0xA1, "\xEF\xBD\xA1" "A"},
                        Case{"0xFD is no lead", 0xFD, 0x40, "@A"}}) {
    EXPECT_EQ(DecodeCp932Pair(c.lead, c.trail), 0u) << c.what;
    const std::string bytes{static_cast<char>(c.lead), static_cast<char>(c.trail), 'A'};
    EXPECT_EQ(Cp932ToUtf8(bytes), c.text) << c.what;
  }
}

}  // namespace
}  // namespace zavik
