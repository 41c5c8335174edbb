#include "host/qt/zavik_win.h"

#include <QCloseEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "display/input.h"
#include "host/qt/keys.h"
#include "host/qt/surface_image.h"
#include "player.h"

namespace zavik {

namespace {

int ButtonMask(Qt::MouseButtons buttons) {
  int mask = 0;
  if (buttons & Qt::LeftButton) mask |= ButtonLeft;
  if (buttons & Qt::RightButton) mask |= ButtonRight;
  if (buttons & Qt::MiddleButton) mask |= ButtonMiddle;
  return mask;
}

// A key event types a character when it carries text, except the Delete key (whose text
// is DEL on some platforms) and Alt combinations (menu keys, not typing).
bool TypesCharacter(const QKeyEvent& event) {
  if (event.text().isEmpty() || event.key() == Qt::Key_Delete) return false;
  const Qt::KeyboardModifiers mods = event.modifiers();
  return !(mods.testFlag(Qt::AltModifier) && !mods.testFlag(Qt::ControlModifier));
}

}  // namespace

ZavikWin::ZavikWin(Player& player, int slot)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), player_(&player), slot_(slot), scr_(1, 1) {
  setObjectName(QStringLiteral("ZavikWin"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_InputMethodEnabled);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setWindowTitle(QStringLiteral("zavik"));
  scr_.onRefresh = [this] { update(); };
}

ZavikWin::~ZavikWin() { scr_.onRefresh = nullptr; }

void ZavikWin::Detach() {
  player_ = nullptr;
  scr_.onRefresh = nullptr;
  hide();
}

void ZavikWin::RepaintIfDrawn() {
  if (isVisible() && scr_.Changes() != paintedChanges_) update();
}

void ZavikWin::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QImage image = SurfaceImage(scr_);  // the surface's own pixels, not a copy
  painter.drawImage(event->rect(), image, event->rect());
  // Whatever lies outside the surface (a window larger than its Scr) shows the background.
  for (const QRect& rest : QRegion(event->rect()).subtracted(QRegion(image.rect())))
    painter.fillRect(rest, QColor(QRgb(SurfaceBackground)));
  paintedChanges_ = scr_.Changes();
}

void ZavikWin::keyPressEvent(QKeyEvent* event) {
  event->accept();
  if (!player_) return;
  Player& p = *player_;
  // An auto-repeat is a key down and a key press for each repeat, without a key up.
  if (const int vk = VirtualKey(event->key(), event->modifiers()))
    p.Enter([&p, this, vk] { KeyDown(p, slot_, vk); });
  if (TypesCharacter(*event)) TypeCharacters(event->text());
}

void ZavikWin::keyReleaseEvent(QKeyEvent* event) {
  event->accept();
  if (!player_ || event->isAutoRepeat()) return;
  Player& p = *player_;
  if (const int vk = VirtualKey(event->key(), event->modifiers()))
    p.Enter([&p, this, vk] { KeyUp(p, slot_, vk); });
}

void ZavikWin::inputMethodEvent(QInputMethodEvent* event) {
  event->accept();
  if (player_ && !event->commitString().isEmpty()) TypeCharacters(event->commitString());
}

QVariant ZavikWin::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImCursorRectangle: return QRect(0, 0, 1, height());
    default: return QWidget::inputMethodQuery(query);
  }
}

void ZavikWin::TypeCharacters(const QString& text) {
  Player& p = *player_;
  for (const int16_t code : Cp932Codes(text)) {
    if (!player_) return;  // an event may end the program
    p.Enter([&p, this, code] { KeyPress(p, slot_, code); });
  }
}

void ZavikWin::SendMouse(QMouseEvent* event, MouseHandler handler, int buttons) {
  event->accept();
  if (!player_) return;
  Player& p = *player_;
  const QPointF at = event->position();
  p.Enter([&p, this, at, handler, buttons] { handler(p, slot_, at.x(), at.y(), buttons); });
}

void ZavikWin::mousePressEvent(QMouseEvent* event) {
  // The button that changed; a press of a button the player does not know is ignored.
  if (const int button = ButtonMask(event->button())) SendMouse(event, MouseDown, button);
}

void ZavikWin::mouseMoveEvent(QMouseEvent* event) { SendMouse(event, MouseMove, ButtonMask(event->buttons())); }

void ZavikWin::mouseReleaseEvent(QMouseEvent* event) {
  if (const int button = ButtonMask(event->button())) SendMouse(event, MouseUp, button);
}

void ZavikWin::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ActivationChange || !player_) return;
  Player& p = *player_;
  const bool active = isActiveWindow();
  p.Enter([&p, this, active] { WindowActivated(p, slot_, active); });
}

void ZavikWin::closeEvent(QCloseEvent* event) {
  // The desktop asks to close the window (a window manager's close key): the same as its
  // close button, the orderly shutdown.
  event->ignore();
  if (player_) player_->CloseConsole();
}

bool ZavikWin::focusNextPrevChild(bool) {
  // Tab and Backtab are keys of the application, not focus moves.
  return false;
}

}  // namespace zavik
