/*
 * Shows the host's windows centred over a black backdrop and later puts them back. The backdrop's
 * visibility is itself the on/off state, so entering saves zoom and positions, shows the backdrop
 * and only then lays out; a layout without it returns at once. Leaving hides the backdrop before
 * it drops the fills and restores zoom and positions.
 */
#include "host/qt/fullscreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <optional>

#include "host/qt/qt_host.h"
#include "host/qt/zavik_win.h"

namespace zavik {

// Counts down from the largest factor until both sides fit: 640x480 in 1920x1080 fails at 4 and at
// 3 (1440 rows) and gets 2. A size too big even at Zoom::Min still gets Zoom::Min.
Zoom FittingZoom(QSize size, QSize room) {
  int factor = Zoom::Max;
  while (factor > Zoom::Min && (size.width() * factor > room.width() || size.height() * factor > room.height())) --factor;
  return Zoom::Clamped(factor);
}

Fullscreen::Fullscreen(QtHost& host)
    : host_(host), backdrop_(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint) {
  backdrop_.setObjectName(QStringLiteral("FullscreenBackdrop"));
  backdrop_.setWindowTitle(QStringLiteral("ZAVIK fullscreen"));
  backdrop_.setAutoFillBackground(true);
  QPalette black = backdrop_.palette();
  black.setColor(QPalette::Window, Qt::black);
  backdrop_.setPalette(black);
  backdrop_.setFocusPolicy(Qt::NoFocus);
}

void Fullscreen::Enter(bool smooth) {
  if (On()) return;
  smooth_ = smooth;
  zoomBefore_ = host_.Zoom();
  placesBefore_.clear();
  for (const ZavikWin* w : host_.Windows()) placesBefore_[w] = w->pos();
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  backdrop_.setGeometry(screen->geometry());
  backdrop_.show();
  LayOut();
}

void Fullscreen::LayOut() {
  if (!On()) return;
  const QRect room = backdrop_.geometry();
  // One zoom for all: the largest that fits the largest window shown.
  QSize largest(1, 1);
  for (const ZavikWin* w : host_.Windows())
    if (w->isVisible()) largest = largest.expandedTo(w->ClientSize());
  const Zoom zoom = FittingZoom(largest, room.size());
  host_.SetZoom(zoom);
  for (ZavikWin* w : host_.Windows()) {
    if (!w->isVisible()) continue;
    // Smooth: each window as large as its shape allows on the screen (the largest one),
    // the others in proportion.
    const double scale = std::min(double(room.width()) / largest.width(), double(room.height()) / largest.height());
    // With 640x480 as the largest window in 1920x1080, scale is min(3, 2.25) = 2.25, so a 320x240
    // window gets 720x540.
    w->SetFill(smooth_ ? std::optional<QSize>(QSize(int(w->ClientSize().width() * scale),
                                                     int(w->ClientSize().height() * scale)))
                       : std::nullopt);
    w->move(room.center() - QPoint(w->width() / 2, w->height() / 2));
    w->raise();
  }
  if (!host_.Windows().empty()) host_.Windows().front()->activateWindow();
}

void Fullscreen::SetSmooth(bool smooth) {
  smooth_ = smooth;
  LayOut();
}

void Fullscreen::Leave() {
  if (!On()) return;
  backdrop_.hide();
  for (ZavikWin* w : host_.Windows()) w->SetFill(std::nullopt);
  host_.SetZoom(zoomBefore_);
  // A window opened during fullscreen has no saved position and is not moved here.
  for (ZavikWin* w : host_.Windows())
    if (const auto at = placesBefore_.find(w); at != placesBefore_.end()) w->move(at->second);
}

}  // namespace zavik
