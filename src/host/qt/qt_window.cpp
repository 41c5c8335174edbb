#include "host/qt/qt_window.h"

#include <algorithm>

namespace zavik {

QtWindow::QtWindow(ZavikWin* window) : window_(window) {}

QtWindow::~QtWindow() {
  window_->Detach();
  window_->deleteLater();
}

void QtWindow::SetClientSize(int width, int height) {
  // The window has no host frame: its size is its client size.
  window_->setFixedSize(std::clamp(width, 1, QWIDGETSIZE_MAX), std::clamp(height, 1, QWIDGETSIZE_MAX));
}

void QtWindow::Show() {
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void QtWindow::SetCaption(const std::string& utf8) { window_->setWindowTitle(QString::fromStdString(utf8)); }

}  // namespace zavik
