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
  std::fill(pixels_.begin(), pixels_.end(), Black);
  if (!surface) return;
  const int w = std::min(surface->Width() * zoom, width_);
  const int h = std::min(surface->Height() * zoom, height_);
  for (int y = 0; y < h; ++y) {
    const uint32_t* from = surface->Row(y / zoom);
    uint32_t* to = pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
    if (y % zoom != 0) {
      // The same surface row as the canvas row above it.
      std::copy_n(to - width_, w, to);
      continue;
    }
    // Opaque whatever the stored alpha byte (an XOR block may have changed it): the
    // screenshots ignore it too.
    for (int x = 0; x < w; ++x) to[x] = from[x / zoom] | Black;
  }
}

}  // namespace zavik::media
