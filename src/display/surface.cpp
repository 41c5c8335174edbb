#include "display/surface.h"

#include <algorithm>
#include <cstdlib>

#include "display/glyphs.h"

namespace zavik {

namespace {

int Side(int n) { return std::clamp(n, 1, MaxSurfaceSide); }

// The half-open range [lo, hi) of a span from a to b (both included, any order) that lies
// inside [0, limit).
struct Span {
  int lo;
  int hi;
};
Span Clip(int a, int b, int limit) {
  if (a > b) std::swap(a, b);
  return {std::max(a, 0), static_cast<int>(std::min<int64_t>(static_cast<int64_t>(b) + 1, limit))};
}

// The part [lo, hi) of the offsets 0 .. n - 1 whose coordinate origin + offset lies in
// [0, limit) and whose source coordinate sourceOrigin + offset in [0, sourceLimit).
Span Overlap(int64_t origin, int64_t sourceOrigin, int64_t n, int64_t limit, int64_t sourceLimit) {
  const int64_t lo = std::max<int64_t>({0, -origin, -sourceOrigin});
  const int64_t hi = std::min<int64_t>({n, limit - origin, sourceLimit - sourceOrigin});
  return {static_cast<int>(std::clamp<int64_t>(lo, 0, MaxSurfaceSide)),
          static_cast<int>(std::clamp<int64_t>(hi, 0, MaxSurfaceSide))};
}

}  // namespace

Surface::Surface(int width, int height, Rgb background)
    : pixels_(static_cast<size_t>(Side(width)) * static_cast<size_t>(Side(height)), OpaquePixel(background)),
      width_(Side(width)),
      height_(Side(height)),
      background_(background) {}

void Surface::Resize(int width, int height) {
  width = Side(width);
  height = Side(height);
  if (width == width_ && height == height_) return;
  std::vector<uint32_t> next(static_cast<size_t>(width) * static_cast<size_t>(height), OpaquePixel(background_));
  const int w = std::min(width, width_);
  const int h = std::min(height, height_);
  for (int y = 0; y < h; ++y) std::copy_n(Row(y), w, next.data() + static_cast<size_t>(y) * static_cast<size_t>(width));
  pixels_ = std::move(next);
  width_ = width;
  height_ = height;
  Touch();
}

void Surface::SetPixel(int x, int y, Rgb colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Row(y)[x] = OpaquePixel(colour);
  Touch();
}

Rgb Surface::GetPixel(int x, int y) const {
  if (x >= 0 && y >= 0 && x < width_ && y < height_) return Row(y)[x] & 0xFFFFFFu;
  return 0;
}

// Steps along the major axis from the start point, leaving out the end point; the minor
// coordinate of step i is the start's plus i * minor / major rounded to nearest (halves
// away from the start), kept as a running quotient and remainder. Only the steps whose
// major coordinate lies on the surface are visited, so a line of any length costs at most
// one pass over the surface; the steps of an x-major line that share a row are filled as
// one run.
void Surface::Line(int x0, int y0, int x1, int y1, Rgb colour) {
  const int64_t dx = static_cast<int64_t>(x1) - x0;
  const int64_t dy = static_cast<int64_t>(y1) - y0;
  const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
  const bool xMajor = adx >= ady;
  const int64_t major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
  if (major == 0) return;
  const int64_t majorStart = xMajor ? x0 : y0, minorStart = xMajor ? y0 : x0;
  const int majorDir = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const int minorDir = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const int64_t limit = xMajor ? width_ : height_, minorLimit = xMajor ? height_ : width_;
  // Steps i in [0, major) with 0 <= majorStart + majorDir * i < limit.
  int64_t first = 0, last = major - 1;
  if (majorDir > 0) {
    first = std::max<int64_t>(first, -majorStart);
    last = std::min<int64_t>(last, limit - 1 - majorStart);
  } else {
    first = std::max<int64_t>(first, majorStart - (limit - 1));
    last = std::min<int64_t>(last, majorStart);
  }
  if (first > last) return;
  const uint32_t pixel = OpaquePixel(colour);
  // step(i) = (2 i minor + major) div (2 major), carried from one step to the next.
  const int64_t twoMajor = 2 * major, twoMinor = 2 * minor;
  const __int128 start = static_cast<__int128>(2) * first * minor + major;
  auto step = static_cast<int64_t>(start / twoMajor);
  auto rest = static_cast<int64_t>(start % twoMajor);
  int64_t runStart = majorStart + majorDir * first, runMinor = minorStart + minorDir * step;
  auto flush = [&](int64_t a0, int64_t a1, int64_t b) {  // major coordinates a0..a1, any order
    if (b < 0 || b >= minorLimit) return;
    if (xMajor) {
      uint32_t* row = Row(static_cast<int>(b));
      std::fill(row + std::min(a0, a1), row + std::max(a0, a1) + 1, pixel);
    } else {
      for (int64_t a = std::min(a0, a1); a <= std::max(a0, a1); ++a) Row(static_cast<int>(a))[b] = pixel;
    }
  };
  for (int64_t i = first; i <= last; ++i) {
    const int64_t b = minorStart + minorDir * step;
    if (b != runMinor) {
      flush(runStart, majorStart + majorDir * (i - 1), runMinor);
      runStart = majorStart + majorDir * i;
      runMinor = b;
    }
    rest += twoMinor;
    while (rest >= twoMajor) {
      rest -= twoMajor;
      ++step;
    }
  }
  flush(runStart, majorStart + majorDir * last, runMinor);
  Touch();
}

void Surface::Rect(int x0, int y0, int x1, int y1, Rgb colour) {
  const int left = std::min(x0, x1), right = std::max(x0, x1);
  const int top = std::min(y0, y1), bottom = std::max(y0, y1);
  FillRect(left, top, right, top, colour);
  FillRect(left, bottom, right, bottom, colour);
  FillRect(left, top, left, bottom, colour);
  FillRect(right, top, right, bottom, colour);
}

void Surface::FillRect(int x0, int y0, int x1, int y1, Rgb colour) {
  const Span xs = Clip(x0, x1, width_);
  const Span ys = Clip(y0, y1, height_);
  if (xs.lo >= xs.hi || ys.lo >= ys.hi) return;
  const uint32_t pixel = OpaquePixel(colour);
  for (int y = ys.lo; y < ys.hi; ++y) std::fill(Row(y) + xs.lo, Row(y) + xs.hi, pixel);
  Touch();
}

void Surface::DrawGlyph(int x, int y, const Glyph& glyph, Rgb colour) {
  const int64_t left = int64_t{x} + glyph.left, right = int64_t{x} + glyph.right;
  const int64_t top = int64_t{y} + glyph.top, bottom = int64_t{y} + glyph.bottom;
  if (glyph.runs.empty() || right <= 0 || bottom <= 0 || left >= width_ || top >= height_) return;
  const uint32_t pixel = OpaquePixel(colour);
  if (left >= 0 && top >= 0 && right <= width_ && bottom <= height_) {  // wholly inside: no run is cut
    for (const GlyphRun& run : glyph.runs) {
      uint32_t* row = Row(y + run.dy);
      std::fill(row + (x + run.x0), row + (x + run.x1), pixel);
    }
    Touch();
    return;
  }
  for (const GlyphRun& run : glyph.runs) {
    const int64_t ry = int64_t{y} + run.dy;
    if (ry < 0 || ry >= height_) continue;
    const int64_t a = std::max<int64_t>(0, int64_t{x} + run.x0), b = std::min<int64_t>(width_, int64_t{x} + run.x1);
    if (a < b) std::fill(Row(static_cast<int>(ry)) + a, Row(static_cast<int>(ry)) + b, pixel);
  }
  Touch();
}

void Surface::XorBlock(int x, int y, const Surface& source, int sx, int sy, int w, int h) {
  const Span rows = Overlap(y, sy, h, height_, source.height_);
  const Span cols = Overlap(x, sx, w, width_, source.width_);
  if (rows.lo >= rows.hi || cols.lo >= cols.hi) return;
  for (int row = rows.lo; row < rows.hi; ++row) {
    uint32_t* out = Row(y + row) + (x + cols.lo);
    const uint32_t* in = source.Row(sy + row) + (sx + cols.lo);
    for (int k = 0; k < cols.hi - cols.lo; ++k) out[k] ^= in[k] & 0xFFFFFFu;
  }
  Touch();
}

}  // namespace zavik
