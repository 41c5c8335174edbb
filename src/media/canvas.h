// A video's picture: a fixed size, chosen at the first picture, that every tick's surface
// is painted onto, each surface pixel as a zoom x zoom block from the top left corner. A
// surface that has grown since is cut at the canvas's edges; the rest of the canvas is
// black.
#pragma once

#include <cstdint>
#include <vector>

namespace zavik {

class Surface;

namespace media {

inline constexpr int MinVideoZoom = 1;
inline constexpr int MaxVideoZoom = 4;
// The largest side of a video picture, in pixels: a surface larger than this at its zoom
// is recorded at a smaller zoom (down to 1x).
inline constexpr int MaxVideoSide = 4096;

// The zoom at which a surface of that size is recorded when `zoom` was asked for.
int FittingZoom(int width, int height, int zoom);

class Canvas {
 public:
  // A black canvas; sides rounded up to even numbers when `evenSize`.
  Canvas(int width, int height, bool evenSize);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Rows of Width() pixels (0xFFRRGGBB), without padding.
  const uint32_t* Pixels() const { return pixels_.data(); }
  int BytesPerLine() const { return width_ * 4; }

  // Paints the surface at `zoom`, or clears the canvas to black for none.
  void Paint(const Surface* surface, int zoom);

 private:
  static void PaintRow(const uint32_t* from, int zoom, int w, uint32_t* to);

  int width_, height_;
  std::vector<uint32_t> pixels_;
};

}  // namespace media
}  // namespace zavik
