// A drawing surface in pixel units: the `Scr` of an application window and the font
// bitmap. The surface owns its pixels, one 32-bit word each (0xFFRRGGBB), row after row
// without padding, so hosts can show or save them in place. Our own pixel routines: lines
// leave out their end point, rectangles include both corners. Coordinates outside the
// surface are clipped, and every routine's work is bounded by the surface's size (only
// the clipped-in part is visited), whatever the coordinates.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace zavik {

using Rgb = uint32_t;  // 0xRRGGBB
inline constexpr Rgb MakeRgb(int r, int g, int b) {
  return (static_cast<Rgb>(r & 0xFF) << 16) | (static_cast<Rgb>(g & 0xFF) << 8) | (b & 0xFF);
}
// A stored pixel: the colour with an opaque alpha byte.
inline constexpr uint32_t OpaquePixel(Rgb c) { return 0xFF000000u | c; }

inline constexpr Rgb SurfaceBackground = 0xC0C0C0;
// The largest surface side in pixels; larger requests are cut to it.
inline constexpr int MaxSurfaceSide = 4096;

struct Glyph;

class Surface {
 public:
  Surface(int width, int height, Rgb background = SurfaceBackground);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Changes the size (each side cut to 1 .. MaxSurfaceSide); the drawing stays at the top
  // left, new pixels get the background.
  void Resize(int width, int height);

  void SetPixel(int x, int y, Rgb colour);
  Rgb GetPixel(int x, int y) const;  // 0 outside the surface
  void Line(int x0, int y0, int x1, int y1, Rgb colour);       // end point left out
  void Rect(int x0, int y0, int x1, int y1, Rgb colour);       // outline, both corners
  void FillRect(int x0, int y0, int x1, int y1, Rgb colour);   // both corners
  // Sets the pixels of `glyph` placed with its cell corner at (x, y) to `colour`.
  void DrawGlyph(int x, int y, const Glyph& glyph, Rgb colour);
  // XORs the w x h block of `source` at (sx, sy) into this surface at (x, y).
  void XorBlock(int x, int y, const Surface& source, int sx, int sy, int w, int h);

  // Row y (0 <= y < Height()) of Width() stored pixels. Writing through it is a change
  // the caller reports with Touch().
  uint32_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_); }
  const uint32_t* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_); }
  std::span<const uint32_t> Pixels() const { return pixels_; }
  int BytesPerLine() const { return width_ * 4; }
  // Counts the changes to the pixels, so a host repaints only what changed since it last
  // painted.
  uint64_t Changes() const { return changes_; }
  void Touch() { ++changes_; }

  // Asks the host to repaint.
  void Refresh() { if (onRefresh) onRefresh(); }
  std::function<void()> onRefresh;

 private:
  std::vector<uint32_t> pixels_;
  int width_ = 1;
  int height_ = 1;
  Rgb background_;
  uint64_t changes_ = 0;
};

}  // namespace zavik
