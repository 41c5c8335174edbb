#include "host/qt/zavik_win.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QUrl>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "console/system.h"
#include "display/frame.h"
#include "display/input.h"
#include "host/qt/keys.h"
#include "host/qt/surface_image.h"
#include "session/input.h"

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

QString DroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().isEmpty()) return {};
  const QUrl url = data->urls().first();
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

}  // namespace

ZavikWin::ZavikWin(System& player, int slot)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), player_(&player), slot_(slot), scr_(1, 1) {
  setObjectName(QStringLiteral("ZavikWin"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_InputMethodEnabled);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAcceptDrops(true);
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

void ZavikWin::SetClientSize(int width, int height) {
  client_ = QSize(width, height);
  setFixedSize(fill_ ? *fill_ : zoom_.ToWindow(client_));
}

void ZavikWin::SetFill(std::optional<QSize> size) {
  fill_ = size;
  setFixedSize(fill_ ? *fill_ : zoom_.ToWindow(client_));
  update();
}

QPointF ZavikWin::ToSurfacePoint(QPointF at) const {
  if (!fill_ || fill_->isEmpty()) return zoom_.PointerToSurface(at);
  return {std::floor(at.x() * client_.width() / fill_->width()), std::floor(at.y() * client_.height() / fill_->height())};
}

void ZavikWin::SetZoom(zavik::Zoom zoom) {
  if (zoom == zoom_) return;
  const QPoint centre = geometry().center();
  zoom_ = zoom;
  if (fill_) return;  // filled, the window keeps its size and place
  setFixedSize(zoom_.ToWindow(client_));
  move(OnScreen(centre - QPoint(width() / 2, height() / 2), size()));
  update();
}

QPoint ZavikWin::OnScreen(QPoint at, QSize size) {
  const QScreen* screen = QGuiApplication::screenAt(at + QPoint(size.width() / 2, size.height() / 2));
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return at;
  // The whole window where it fits; else its top left corner, where the title bar begins.
  const QRect room = screen->availableGeometry();
  const int x = std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width()));
  const int y = std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height()));
  return {x, y};
}

void ZavikWin::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (fill_) {
    // Filled: the whole surface scaled smoothly to the window.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), SurfaceImage(scr_), QRect(QPoint(0, 0), client_));
    paintedChanges_ = scr_.Changes();
    return;
  }
  // Enlarged pixel for pixel: the surface rectangle under the update, scaled by the zoom.
  painter.scale(zoom_.Factor(), zoom_.Factor());
  const QRect dirty = zoom_.ToSurface(event->rect());
  const QImage image = SurfaceImage(scr_);  // the surface's own pixels, not a copy
  painter.drawImage(dirty, image, dirty);
  // Whatever lies outside the surface (a window larger than its Scr) shows the background.
  for (const QRect& rest : QRegion(dirty).subtracted(QRegion(image.rect())))
    painter.fillRect(rest, QColor(QRgb(SurfaceBackground)));
  paintedChanges_ = scr_.Changes();
}

void ZavikWin::keyPressEvent(QKeyEvent* event) {
  event->accept();
  if (!player_) return;
  if (onHotKey && onHotKey(*event)) return;  // the desktop's own key (speed, screenshot)
  System& p = *player_;
  // An auto-repeat is a key down and a key press for each repeat, without a key up.
  if (const int vk = VirtualKey(event->key(), event->modifiers()))
    SendInput(p, {.kind = InputKind::KeyDown, .slot = slot_, .code = vk});
  if (TypesCharacter(*event)) TypeCharacters(event->text());
}

void ZavikWin::keyReleaseEvent(QKeyEvent* event) {
  event->accept();
  if (!player_ || event->isAutoRepeat()) return;
  if (onHotKeyUp && onHotKeyUp(*event)) return;
  System& p = *player_;
  if (const int vk = VirtualKey(event->key(), event->modifiers()))
    SendInput(p, {.kind = InputKind::KeyUp, .slot = slot_, .code = vk});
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
  System& p = *player_;
  for (const int16_t code : Cp932Codes(text)) {
    if (!player_) return;  // an event may end the program
    SendInput(p, {.kind = InputKind::KeyPress, .slot = slot_, .code = code});
  }
}

void ZavikWin::SendMouse(QMouseEvent* event, InputKind kind, int buttons) {
  event->accept();
  if (!player_) return;
  System& p = *player_;
  const QPointF at = ToSurfacePoint(event->position());
  SendInput(p, {.kind = kind, .slot = slot_, .code = buttons, .x = at.x(), .y = at.y()});
}

void ZavikWin::mousePressEvent(QMouseEvent* event) {
  // The right button on the title bar opens the window's context menu; the player, which
  // has no title-bar action for it, does not see that press.
  if (event->button() == Qt::RightButton && onTitleMenu &&
      frame::OnTitleBar(ToSurfacePoint(event->position()).y())) {
    event->accept();
    rightOnTitle_ = true;
    onTitleMenu(event->globalPosition().toPoint());
    return;
  }
  // The button that changed; a press of a button the player does not know is ignored.
  if (const int button = ButtonMask(event->button())) SendMouse(event, InputKind::MouseDown, button);
}

void ZavikWin::mouseMoveEvent(QMouseEvent* event) { SendMouse(event, InputKind::MouseMove, ButtonMask(event->buttons())); }

void ZavikWin::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton && rightOnTitle_) {
    rightOnTitle_ = false;
    event->accept();
    return;
  }
  if (const int button = ButtonMask(event->button())) SendMouse(event, InputKind::MouseUp, button);
}

void ZavikWin::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ActivationChange || !player_) return;
  System& p = *player_;
  const bool active = isActiveWindow();
  SendInput(p, {.kind = InputKind::Activate, .slot = slot_, .on = active});
}

void ZavikWin::dragEnterEvent(QDragEnterEvent* event) {
  if (onDropFile && !DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void ZavikWin::dropEvent(QDropEvent* event) {
  const QString path = DroppedFile(event->mimeData());
  if (path.isEmpty() || !onDropFile) return;
  event->acceptProposedAction();
  onDropFile(path);
}

void ZavikWin::closeEvent(QCloseEvent* event) {
  // The desktop asks to close the window (a window manager's close key): the same as its
  // close button, the orderly shutdown.
  event->ignore();
  if (player_) SendInput(*player_, {.kind = InputKind::CloseConsole});
}

bool ZavikWin::focusNextPrevChild(bool) {
  // Tab and Backtab are keys of the application, not focus moves.
  return false;
}

}  // namespace zavik
