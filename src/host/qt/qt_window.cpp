#include "host/qt/qt_window.h"

#include <algorithm>

namespace zavik {

QtWindow::QtWindow(ZavikWin* window) : window_(window) {}

QtWindow::~QtWindow() {
  window_->Detach();
  window_->deleteLater();
}

namespace {

// Division rounding toward minus infinity: a window partly off the screen's left or top
// edge keeps its place under a zoom.
int FloorDiv(int value, int by) { return value >= 0 ? value / by : -((-value + by - 1) / by); }

}  // namespace

void QtWindow::SetClientSize(int width, int height) {
  // The window has no host frame: its size is its client size.
  const int limit = QWIDGETSIZE_MAX / std::max(1, window_->Zoom());
  window_->SetClientSize(std::clamp(width, 1, limit), std::clamp(height, 1, limit));
}

// A move by whole surface pixels keeps the window's offset within one of them.
void QtWindow::Move(int left, int top) {
  const int zoom = window_->Zoom();
  window_->move(window_->x() + (left - Left()) * zoom, window_->y() + (top - Top()) * zoom);
}

int QtWindow::Left() const { return FloorDiv(window_->x(), window_->Zoom()); }

int QtWindow::Top() const { return FloorDiv(window_->y(), window_->Zoom()); }

void QtWindow::Show() {
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void QtWindow::SetCaption(const std::string& utf8) { window_->setWindowTitle(QString::fromStdString(utf8)); }

}  // namespace zavik
