// A drawing surface in pixel units backed by a QImage (Format_RGB32): the `Scr` of an
// application window and the font bitmap. Our own pixel routines: lines leave out their
// end point, rectangles include both corners. Coordinates outside the image are clipped,
// and every routine's work is bounded by the image's size, whatever the coordinates.
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>

namespace zavik {

using Rgb = uint32_t;  // 0xRRGGBB
inline constexpr Rgb MakeRgb(int r, int g, int b) {
  return (static_cast<Rgb>(r & 0xFF) << 16) | (static_cast<Rgb>(g & 0xFF) << 8) | (b & 0xFF);
}

inline constexpr Rgb SurfaceBackground = 0xC0C0C0;
// The largest surface side in pixels; larger requests are cut to it.
inline constexpr int MaxSurfaceSide = 4096;

class Surface {
 public:
  Surface(int width, int height, Rgb background = SurfaceBackground);

  int Width() const { return image_.width(); }
  int Height() const { return image_.height(); }
  // Changes the size (each side cut to 1 .. MaxSurfaceSide); the drawing stays at the top
  // left, new pixels get the background.
  void Resize(int width, int height);

  void SetPixel(int x, int y, Rgb colour);
  Rgb GetPixel(int x, int y) const;  // 0 outside the surface
  void Line(int x0, int y0, int x1, int y1, Rgb colour);       // end point left out
  void Rect(int x0, int y0, int x1, int y1, Rgb colour);       // outline, both corners
  void FillRect(int x0, int y0, int x1, int y1, Rgb colour);   // both corners
  // Prints a CP932 byte, or a Shift-JIS lead/trail pair, with its top-left corner at (x, y)
  // in the window text font (Mincho, 12 points, no antialiasing).
  void PrintByte(int x, int y, uint8_t code, Rgb colour, bool bold = false);
  void PrintPair(int x, int y, uint8_t lead, uint8_t trail, Rgb colour, bool bold = false);
  // XORs the w x h block of `source` at (sx, sy) into this surface at (x, y).
  void XorBlock(int x, int y, const Surface& source, int sx, int sy, int w, int h);
  // Copies `image` into the top-left corner (the font bitmap's load).
  void Load(const QImage& image);

  // Asks the host to repaint.
  void Refresh() { if (onRefresh) onRefresh(); }
  std::function<void()> onRefresh;

  const QImage& Image() const { return image_; }
  QImage& Image() { return image_; }

 private:
  void Print(int x, int y, const QString& text, Rgb colour, bool bold);
  QRgb* Row(int y) { return reinterpret_cast<QRgb*>(image_.scanLine(y)); }
  const QRgb* Row(int y) const { return reinterpret_cast<const QRgb*>(image_.constScanLine(y)); }

  QImage image_;
  Rgb background_;
};

}  // namespace zavik
