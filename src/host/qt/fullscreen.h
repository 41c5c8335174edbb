// Fullscreen: a black backdrop over the whole screen, below the application's windows,
// which are shown centred on it at the largest whole zoom that fits (pixel for pixel), or,
// with smooth scaling, as large as the screen allows for their shape, smoothly scaled.
// Leaving it gives the windows back their zoom and places.
#pragma once

#include <QPoint>
#include <QWidget>
#include <map>

#include "host/qt/zoom.h"

namespace zavik {

class QtHost;
class ZavikWin;

class Fullscreen {
 public:
  explicit Fullscreen(QtHost& host);

  bool On() const { return backdrop_.isVisible(); }
  void Enter(bool smooth);
  // Smooth scaling on or off while fullscreen.
  void SetSmooth(bool smooth);
  void Leave();
  // Lays the windows out again (a window opened or resized while fullscreen).
  void LayOut();
  const QWidget& Backdrop() const { return backdrop_; }

 private:
  QtHost& host_;
  QWidget backdrop_;
  bool smooth_ = false;
  zavik::Zoom zoomBefore_;
  std::map<const ZavikWin*, QPoint> placesBefore_;
};

// The largest whole zoom (1x to 4x) at which a window of `size` surface pixels fits into
// `room`.
zavik::Zoom FittingZoom(QSize size, QSize room);

}  // namespace zavik
