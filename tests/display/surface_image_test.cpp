// The hosts' view of a surface: the same pixels in place, and PNG files that read back
// as the surface.
#include <gtest/gtest.h>

#include <QImage>

#include "display/surface.h"
#include "host/qt/surface_image.h"
#include "support/testkit.h"

namespace zavik {
namespace {

// Fills small surfaces with two colours, then compares every pixel with both the in-place image
// view and a PNG written and read back.
TEST(SurfaceImage, ShowsThePixelsInPlaceAndSavesThem) {
  struct Case {
    const char* name;
    int w, h;
  };
  for (const Case& c : {Case{"odd width", 7, 3}, Case{"one pixel", 1, 1}, Case{"wide", 300, 2}}) {
    SCOPED_TRACE(c.name);
    Surface s(c.w, c.h, 0x102030);
    // Both corners are included, so a width of 7 fills columns 0 to 3; on the 1 by 1 surface the
    // next line overwrites this pixel.
    s.FillRect(0, 0, c.w / 2, c.h - 1, 0xFF8000);
    s.SetPixel(c.w - 1, c.h - 1, 0x0000FF);
    const QImage view = SurfaceImage(s);
    EXPECT_EQ(view.constBits(), reinterpret_cast<const uchar*>(s.Row(0))) << "no copy";
    EXPECT_EQ(view.format(), QImage::Format_RGB32);
    const std::string png = test::TempDir("surface_image") + "/s.png";
    ASSERT_TRUE(SaveSurfacePng(s, png));
    const QImage back = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(back.size(), QSize(c.w, c.h));
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        // QImage reports an opaque alpha in the top byte, which the surface's colour lacks, so
        // only the low 24 bits are compared.
        EXPECT_EQ(view.pixel(x, y) & 0xFFFFFFu, s.GetPixel(x, y));
        EXPECT_EQ(back.pixel(x, y) & 0xFFFFFFu, s.GetPixel(x, y));
      }
  }
  EXPECT_FALSE(SaveSurfacePng(Surface(2, 2), test::TempDir("surface_image") + "/missing/s.png"));
}

}  // namespace
}  // namespace zavik
