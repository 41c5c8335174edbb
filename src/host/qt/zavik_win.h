// ZavikWin: an application window without a host frame whose whole client area is its
// drawing surface Scr. Key events are taken at window level; mouse events on the surface
// and activation changes go to the player.
#pragma once

#include <QWidget>

#include "display/surface.h"

namespace zavik {

struct Player;

class ZavikWin : public QWidget {
  Q_OBJECT

 public:
  ZavikWin(Player& player, int slot);
  ~ZavikWin() override;

  Surface& Scr() { return scr_; }
  int Slot() const { return slot_; }
  // The slot has let the window go: no further event reaches the player.
  void Detach();
  // Repaints when the surface was drawn on since the last paint (drawing shows when the
  // player lets the host run, as on a persistent picture box).
  void RepaintIfDrawn();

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
  void closeEvent(QCloseEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  using MouseHandler = void (*)(Player&, int slot, double x, double y, int buttons);
  void TypeCharacters(const QString& text);
  void SendMouse(QMouseEvent* event, MouseHandler handler, int buttons);

  Player* player_;  // null once detached
  const int slot_;
  Surface scr_;
  uint64_t paintedChanges_ = ~uint64_t{0};  // the surface changes shown last
};

}  // namespace zavik
