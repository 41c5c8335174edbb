#include "media/canvas.h"

#include <algorithm>

#include "display/surface.h"

namespace zavik::media {

namespace {

constexpr uint32_t Black = 0xFF000000u;

int EvenAbove(int n) { return n + (n & 1); }

}  // namespace

int FittingZoom(int width, int height, int zoom) {
  const int side = std::max({width, height, 1});
  return std::clamp(std::min(zoom, MaxVideoSide / side), MinVideoZoom, MaxVideoZoom);
}

Canvas::Canvas(int width, int height, bool evenSize)
    : width_(evenSize ? EvenAbove(std::max(width, 1)) : std::max(width, 1)),
      height_(evenSize ? EvenAbove(std::max(height, 1)) : std::max(height, 1)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), Black) {}

void Canvas::Paint(const Surface* surface, int zoom) {
  const int w = surface ? std::min(surface->Width() * zoom, width_) : 0;
  const int h = surface ? std::min(surface->Height() * zoom, height_) : 0;
  for (int y = 0; y < height_; ++y) {
    uint32_t* to = pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
    if (y >= h) {
      std::fill_n(to, width_, Black);
    } else if (y % zoom != 0) {
      // The same surface row as the canvas row above it.
      std::copy_n(to - width_, width_, to);
    } else {
      PaintRow(surface->Row(y / zoom), zoom, w, to);
      std::fill(to + w, to + width_, Black);
    }
  }
}

// The first `w` canvas pixels of a row: each surface pixel `zoom` times, opaque whatever
// its stored alpha byte (an XOR block may have changed it; the screenshots ignore it too).
void Canvas::PaintRow(const uint32_t* from, int zoom, int w, uint32_t* to) {
  if (zoom == 1) {
    for (int x = 0; x < w; ++x) to[x] = from[x] | Black;
    return;
  }
  for (int x = 0; x < w; x += zoom) std::fill_n(to + x, std::min(zoom, w - x), from[x / zoom] | Black);
}

}  // namespace zavik::media
