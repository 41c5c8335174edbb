// Reading bitmap files: the formats Qt writes read as Qt reads them, hand-made ones in the
// other layouts, and files that are no bitmap leave the target as it was.
#include <gtest/gtest.h>

#include <QImage>
#include <fstream>

#include "display/bmp.h"
#include "support/testkit.h"

namespace zavik {
namespace {

// A picture with a different colour in every pixel of its first rows and columns.
QImage Picture(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  // The factors 37 and 53 are odd, so red repeats only after 256 columns and green after 256 rows.
  // Swapped, shifted or flipped pixels therefore show up. Pixel (1, 1) gets 37, 53, 18.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 37 % 256, y * 53 % 256, (x * y * 11 + 7) % 256));
  return image;
}

std::string Encoded(const QImage& image) {
  const std::string path = test::TempDir("bmp") + "/picture.bmp";
  EXPECT_TRUE(image.save(QString::fromStdString(path), "BMP"));
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Compares only the area that picture and surface share, so a picture larger than the target is
// checked for its upper left part. The mask drops the alpha byte, which Qt sets to 0xFF in this
// format.
void ExpectAsQtReads(const std::string& file, const Surface& s) {
  const QImage qt = QImage::fromData(reinterpret_cast<const uchar*>(file.data()), static_cast<int>(file.size()))
                        .convertToFormat(QImage::Format_RGB32);
  // A null image has no rows, so without this check the loops would compare nothing and pass.
  ASSERT_FALSE(qt.isNull());
  for (int y = 0; y < std::min(qt.height(), s.Height()); ++y)
    for (int x = 0; x < std::min(qt.width(), s.Width()); ++x)
      ASSERT_EQ(s.GetPixel(x, y), qt.pixel(x, y) & 0xFFFFFFu) << x << "," << y;
}

TEST(Bmp, TheFormatsQtWritesReadAsQtReadsThem) {
  struct Case {
    const char* name;
    QImage::Format format;
    int w, h;
  };
  for (const Case& c : {Case{"24-bit", QImage::Format_RGB888, 13, 7}, Case{"32-bit", QImage::Format_RGB32, 9, 5},
                        Case{"8-bit palette", QImage::Format_Indexed8, 11, 6},
                        Case{"1-bit", QImage::Format_Mono, 21, 4}, Case{"larger than the target", QImage::Format_RGB888, 70, 40}}) {
    SCOPED_TRACE(c.name);
    const QImage picture = c.format == QImage::Format_Mono ? Picture(c.w, c.h).convertToFormat(c.format, Qt::ThresholdDither)
                                                           : Picture(c.w, c.h).convertToFormat(c.format);
    const std::string file = Encoded(picture);
    Surface s(64, 32, 0);
    ASSERT_TRUE(DecodeBmpInto(file, s));
    ExpectAsQtReads(file, s);
    // Column c.w is the first one right of the picture. The 70-wide case has none inside the
    // 64-wide target.
    if (c.w < 64) {
      EXPECT_EQ(s.GetPixel(c.w, 0), 0u) << "beyond the picture the target stays";
    }
  }
}

// A 40-byte header file with the given pixel bits (bottom-up unless `height` < 0).
std::string Handmade(int width, int height, int bits, uint32_t compression, const std::string& extra,
                     const std::string& pixels) {
  // Writes `v` as `n` bytes, lowest first: le(40, 4) gives 28 00 00 00. The test on `k` avoids
  // shifting a 32-bit value by 32 or more, which is undefined.
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int k = 0; k < n; ++k) s += static_cast<char>(k < 4 ? v >> (8 * k) : 0);
    return s;
  };
  // The pixels follow the 14-byte file header, the 40-byte info header and `extra`, which holds
  // the palette or the bit masks. With a 64-byte palette they start at 118.
  const uint32_t at = 14 + 40 + static_cast<uint32_t>(extra.size());
  // A height of -2 is stored as 0xFFFFFFFE, which marks rows running from the top down. The 20
  // zero bytes fill the rest of the info header. Callers pad the rows in `pixels` themselves.
  return "BM" + le(at + static_cast<uint32_t>(pixels.size()), 4) + le(0, 4) + le(at, 4) + le(40, 4) +
         le(static_cast<uint32_t>(width), 4) + le(static_cast<uint32_t>(height), 4) + le(1, 2) +
         le(static_cast<uint32_t>(bits), 2) + le(compression, 4) + std::string(20, '\0') + extra + pixels;
}

TEST(Bmp, OtherLayouts) {
  struct Case {
    const char* name;
    std::string file;
    Rgb topLeft, topRight, bottomLeft;
  };
  // Entries are stored blue, green, red, unused, so these are red, blue and green, then 13 black
  // ones to reach 16. The explicit lengths keep the zero bytes, which would otherwise end the
  // literal.
  const std::string palette4 = std::string("\x00\x00\xFF\x00", 4) + std::string("\xFF\x00\x00\x00", 4) +
                               std::string("\x00\xFF\x00\x00", 4) + std::string(13 * 4, '\0');
  const Case cases[] = {
      // 2 x 2, rows padded to 4 bytes; the first stored row is the bottom one.
      {"4-bit palette", Handmade(2, 2, 4, 0, palette4, std::string("\x20\0\0\0\x01\0\0\0", 8)), 0xFF0000, 0x0000FF,
       0x00FF00},
      {"top-down 24-bit", Handmade(2, -2, 24, 0, "", std::string("\x01\x02\x03\x04\x05\x06\0\0\x07\x08\x09\0\0\0\0\0", 16)),
       0x030201, 0x060504, 0x090807},
      {"16-bit 5-6-5 bit fields",
       Handmade(2, 1, 16, 3, std::string("\x00\xF8\0\0\xE0\x07\0\0\x1F\0\0\0", 12), std::string("\x00\xF8\x1F\x00", 4)),
       0xFF0000, 0x0000FF, 0xFF0000},
      {"16-bit plain 5-5-5", Handmade(1, 1, 16, 0, "", std::string("\xE0\x03\0\0", 4)), 0x00FF00, 0, 0x00FF00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface s(2, 2, 0);
    ASSERT_TRUE(DecodeBmpInto(c.file, s));
    EXPECT_EQ(s.GetPixel(0, 0), c.topLeft);
    // Zero stands for no right-hand pixel to check, as in the picture one pixel wide.
    if (c.topRight) {
      EXPECT_EQ(s.GetPixel(1, 0), c.topRight);
    }
    // Equal left corners mark a one-row picture, and row 0 is read again. A two-row case must
    // therefore have different left corners.
    EXPECT_EQ(s.GetPixel(0, c.bottomLeft == c.topLeft ? 0 : 1), c.bottomLeft);
  }
}

TEST(Bmp, NoBitmapLeavesTheTargetAsItWas) {
  const std::string good = Handmade(1, 1, 24, 0, "", std::string("\x01\x02\x03\0", 4));
  struct Case {
    const char* name;
    std::string file;
  };
  // The shortened file loses a padding byte and also the last colour byte, so the pixel itself is
  // incomplete.
  const Case cases[] = {
      {"empty", ""},
      {"another signature", "XY" + good.substr(2)},
      {"pixels cut short", good.substr(0, good.size() - 2)},
      {"run-length compressed", Handmade(1, 1, 8, 1, std::string(1024, '\0'), std::string(4, '\0'))},
      {"no width", Handmade(0, 1, 24, 0, "", std::string(4, '\0'))},
      {"a huge size", Handmade(0x7FFFFFFF, 0x7FFFFFFF, 32, 0, "", std::string(4, '\0'))},
      {"an unknown depth", Handmade(1, 1, 7, 0, "", std::string(4, '\0'))},
  };
  for (const Case& c : cases) {
    // A fill other than black reveals a target that was cleared as well as one that was drawn on.
    Surface s(2, 2, 0xABCDEF);
    EXPECT_FALSE(DecodeBmpInto(c.file, s)) << c.name;
    EXPECT_EQ(s.GetPixel(0, 0), 0xABCDEFu) << c.name;
  }
  Surface s(2, 2, 0xABCDEF);
  EXPECT_FALSE(ReadBmpInto(test::TempDir("bmp"), s)) << "a folder";
  EXPECT_FALSE(ReadBmpInto(test::TempDir("bmp") + "/missing.bmp", s));
}

}  // namespace
}  // namespace zavik
