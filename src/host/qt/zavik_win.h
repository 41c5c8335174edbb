// ZavikWin: an application window without a host frame whose whole client area is its
// drawing surface Scr. Key events are taken at window level; mouse events on the surface
// and activation changes go to the player.
//
// Zoom: the window shows its surface enlarged by a whole factor, pixel for pixel (no
// smoothing). Everything the player sees stays in surface pixels: mouse positions are
// divided back, and the client size, the position and the screen the logic works with are
// the window's divided by the factor (see QtWindow).
#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>
#include <optional>

#include "display/surface.h"
#include "host/qt/zoom.h"
#include "session/input.h"

namespace zavik {

struct System;

class ZavikWin : public QWidget {
  Q_OBJECT

 public:
  ZavikWin(System& player, int slot);
  ~ZavikWin() override;

  Surface& Scr() { return scr_; }
  const Surface& Scr() const { return scr_; }
  int Slot() const { return slot_; }
  // The slot has let the window go: no further event reaches the player.
  void Detach();
  bool Attached() const { return player_ != nullptr; }
  // Repaints when the surface was drawn on since the last paint (drawing shows when the
  // player lets the host run, as on a persistent picture box).
  void RepaintIfDrawn();

  // The client size in surface pixels; the window is that times the zoom.
  void SetClientSize(int width, int height);
  QSize ClientSize() const { return client_; }
  // A new zoom keeps the window's centre where it is, as far as the screen allows: the
  // window stays whole on the screen where it fits, its title bar always.
  void SetZoom(zavik::Zoom zoom);
  // Filled (fullscreen with smooth scaling): the window is `size`, its surface scaled
  // smoothly into it; nullopt: the zoom's size again.
  void SetFill(std::optional<QSize> size);
  bool Filled() const { return fill_.has_value(); }
  // A pointer position on the window as the surface pixel under it.
  QPointF ToSurfacePoint(QPointF at) const;
  // The place nearest `at` for a window of `size` on the screen (see SetZoom).
  static QPoint OnScreen(QPoint at, QSize size);
  zavik::Zoom Zoom() const { return zoom_; }

  // Called for a right press on the title bar, with the global position of the pointer:
  // the host shows the title bar's context menu there.
  std::function<void(QPoint global)> onTitleMenu;
  // Called with the path of a file dropped on the window.
  std::function<void(const QString& path)> onDropFile;
  // Called first with each key pressed and let go: true when it was the desktop's own key
  // (then the application does not see it).
  std::function<bool(const QKeyEvent& event)> onHotKey;
  std::function<bool(const QKeyEvent& event)> onHotKeyUp;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void TypeCharacters(const QString& text);
  void SendMouse(QMouseEvent* event, InputKind kind, int buttons);

  System* player_;  // null once detached
  const int slot_;
  Surface scr_;
  uint64_t paintedChanges_ = ~uint64_t{0};  // the surface changes shown last
  QSize client_{1, 1};
  zavik::Zoom zoom_;
  std::optional<QSize> fill_;
  bool rightOnTitle_ = false;  // the release of that press is not the player's either
};

}  // namespace zavik
