#include "host/qt/qt_window.h"

#include <algorithm>

namespace zavik {

QtWindow::QtWindow(ZavikWin* window) : window_(window) {}

QtWindow::~QtWindow() {
  window_->Detach();
  window_->deleteLater();
}

void QtWindow::SetClientSize(int width, int height) {
  // The window has no host frame: its size is its client size, at most the largest
  // widget once zoomed.
  const int limit = window_->Zoom().ToSurface(QWIDGETSIZE_MAX);
  window_->SetClientSize(std::clamp(width, 1, limit), std::clamp(height, 1, limit));
}

// A move by whole surface pixels keeps the window's offset within one of them.
void QtWindow::Move(int left, int top) {
  const Zoom zoom = window_->Zoom();
  window_->move(window_->x() + zoom.ToWindow(left - Left()), window_->y() + zoom.ToWindow(top - Top()));
}

int QtWindow::Left() const { return window_->Zoom().ToSurface(window_->x()); }

int QtWindow::Top() const { return window_->Zoom().ToSurface(window_->y()); }

void QtWindow::Show() {
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void QtWindow::SetCaption(const std::string& utf8) { window_->setWindowTitle(QString::fromStdString(utf8)); }

}  // namespace zavik
