// The zoom of the application windows: a whole factor from 1x to 4x by which a window
// shows its surface, pixel for pixel. The logic works in surface pixels only; these are
// the conversions between them and the window's own pixels (its size, its place on the
// screen, the pointer), and the reading of the remembered setting.
#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace zavik {

class Zoom {
 public:
  static constexpr int Min = 1;
  static constexpr int Max = 4;

  // 1x.
  constexpr Zoom() = default;
  // Any whole factor, held inside Min..Max.
  static constexpr Zoom Clamped(int factor) { return Zoom(std::clamp(factor, Min, Max)); }
  // The remembered setting: a number is held inside Min..Max; anything else, or nothing
  // stored, is 1x.
  static Zoom FromSetting(const QVariant& stored) {
    bool ok = false;
    const int factor = stored.toInt(&ok);
    return ok ? Clamped(factor) : Zoom();
  }

  constexpr int Factor() const { return factor_; }

  // Window pixels to surface pixels: divided by the factor, rounded toward minus infinity,
  // so that a window partly off the screen's left or top edge keeps its place.
  constexpr int ToSurface(int value) const {
    return value >= 0 ? value / factor_ : -((-value + factor_ - 1) / factor_);
  }
  QPoint ToSurface(QPoint at) const { return {ToSurface(at.x()), ToSurface(at.y())}; }
  QSize ToSurface(QSize size) const { return {ToSurface(size.width()), ToSurface(size.height())}; }
  // The surface pixels under a rectangle of the window (both corners included).
  QRect ToSurface(const QRect& rect) const { return {ToSurface(rect.topLeft()), ToSurface(rect.bottomRight())}; }

  // A pointer position on the window: at 1x as the host gives it (fractional on a scaled
  // screen); enlarged, the surface pixel under the pointer.
  QPointF PointerToSurface(QPointF at) const {
    if (factor_ == 1) return at;
    return {std::floor(at.x() / factor_), std::floor(at.y() / factor_)};
  }

  // Surface pixels to window pixels.
  constexpr int ToWindow(int value) const { return value * factor_; }
  QSize ToWindow(QSize size) const { return {ToWindow(size.width()), ToWindow(size.height())}; }

  friend constexpr bool operator==(Zoom, Zoom) = default;

 private:
  constexpr explicit Zoom(int factor) : factor_(factor) {}

  int factor_ = 1;
};

}  // namespace zavik
