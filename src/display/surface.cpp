#include "display/surface.h"

namespace zavik {

// Minimal placeholder; the display's own pixel routines replace it.
Surface::Surface(int width, int height, Rgb background)
    : image_(width > 0 ? width : 1, height > 0 ? height : 1, QImage::Format_RGB32), background_(background) {
  image_.fill(0xFF000000u | background);
}
void Surface::Resize(int width, int height) {
  QImage next(width > 0 ? width : 1, height > 0 ? height : 1, QImage::Format_RGB32);
  next.fill(0xFF000000u | background_);
  image_ = next;
}
void Surface::SetPixel(int x, int y, Rgb c) {
  if (x >= 0 && y >= 0 && x < Width() && y < Height()) image_.setPixel(x, y, 0xFF000000u | c);
}
Rgb Surface::GetPixel(int x, int y) const {
  if (x >= 0 && y >= 0 && x < Width() && y < Height()) return image_.pixel(x, y) & 0xFFFFFF;
  return 0;
}
void Surface::Line(int, int, int, int, Rgb) {}
void Surface::Rect(int, int, int, int, Rgb) {}
void Surface::FillRect(int, int, int, int, Rgb) {}
void Surface::PrintByte(int, int, uint8_t, Rgb, bool) {}
void Surface::PrintPair(int, int, uint8_t, uint8_t, Rgb, bool) {}
void Surface::XorBlock(int, int, const Surface&, int, int, int, int) {}
void Surface::Load(const QImage&) {}

}  // namespace zavik
