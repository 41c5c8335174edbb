#include "display/surface.h"

#include <algorithm>
#include <cstdlib>

namespace zavik {

namespace {

constexpr QRgb Opaque(Rgb c) { return 0xFF000000u | c; }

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

}  // namespace

Surface::Surface(int width, int height, Rgb background)
    : image_(Side(width), Side(height), QImage::Format_RGB32), background_(background) {
  image_.fill(Opaque(background));
}

void Surface::Resize(int width, int height) {
  width = Side(width);
  height = Side(height);
  if (width == Width() && height == Height()) return;
  QImage next(width, height, QImage::Format_RGB32);
  next.fill(Opaque(background_));
  const int w = std::min(width, Width());
  const int h = std::min(height, Height());
  for (int y = 0; y < h; ++y)
    std::copy_n(Row(y), w, reinterpret_cast<QRgb*>(next.scanLine(y)));
  image_ = std::move(next);
}

void Surface::SetPixel(int x, int y, Rgb colour) {
  if (x >= 0 && y >= 0 && x < Width() && y < Height()) Row(y)[x] = Opaque(colour);
}

Rgb Surface::GetPixel(int x, int y) const {
  if (x >= 0 && y >= 0 && x < Width() && y < Height()) return Row(y)[x] & 0xFFFFFFu;
  return 0;
}

// Steps along the major axis from the start point, leaving out the end point; the minor
// coordinate of step i is the start's plus i * minor / major rounded to nearest (halves
// away from the start). Only the steps whose major coordinate lies on the surface are
// visited, so a line of any length costs at most one pass over the surface.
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
  const int64_t limit = xMajor ? Width() : Height();
  // Steps i in [0, major) with 0 <= majorStart + majorDir * i < limit.
  int64_t first = 0, last = major - 1;
  if (majorDir > 0) {
    first = std::max<int64_t>(first, -majorStart);
    last = std::min<int64_t>(last, limit - 1 - majorStart);
  } else {
    first = std::max<int64_t>(first, majorStart - (limit - 1));
    last = std::min<int64_t>(last, majorStart);
  }
  const Rgb c = colour;
  for (int64_t i = first; i <= last; ++i) {
    const int64_t a = majorStart + majorDir * i;
    const auto step = static_cast<int64_t>((static_cast<__int128>(2) * i * minor + major) / (2 * major));
    const int64_t b = minorStart + minorDir * step;
    const int64_t px = xMajor ? a : b, py = xMajor ? b : a;
    if (px >= 0 && py >= 0 && px < Width() && py < Height())
      Row(static_cast<int>(py))[px] = Opaque(c);
  }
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
  const Span xs = Clip(x0, x1, Width());
  const Span ys = Clip(y0, y1, Height());
  if (xs.lo >= xs.hi) return;
  for (int y = ys.lo; y < ys.hi; ++y) std::fill(Row(y) + xs.lo, Row(y) + xs.hi, Opaque(colour));
}

void Surface::XorBlock(int x, int y, const Surface& source, int sx, int sy, int w, int h) {
  for (int row = 0; row < h; ++row) {
    const int64_t ty = static_cast<int64_t>(y) + row, fy = static_cast<int64_t>(sy) + row;
    if (ty < 0 || fy < 0) continue;
    if (ty >= Height() || fy >= source.Height()) break;
    QRgb* out = Row(static_cast<int>(ty));
    const QRgb* in = source.Row(static_cast<int>(fy));
    for (int col = 0; col < w; ++col) {
      const int64_t tx = static_cast<int64_t>(x) + col, fx = static_cast<int64_t>(sx) + col;
      if (tx < 0 || fx < 0) continue;
      if (tx >= Width() || fx >= source.Width()) break;
      out[tx] = Opaque((out[tx] ^ in[fx]) & 0xFFFFFFu);
    }
  }
}

void Surface::Load(const QImage& image) {
  const QImage src = image.convertToFormat(QImage::Format_RGB32);
  const int w = std::min(src.width(), Width());
  const int h = std::min(src.height(), Height());
  for (int y = 0; y < h; ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    QRgb* out = Row(y);
    for (int x = 0; x < w; ++x) out[x] = Opaque(in[x] & 0xFFFFFFu);
  }
}

}  // namespace zavik
