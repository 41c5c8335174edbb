/*
 * Shows a message in a frameless tooltip window and hides it again with a single-shot timer.
 */
#include "host/qt/toast.h"

namespace zavik {

namespace {

constexpr int Margin = 8;

}  // namespace

Toast::Toast(std::function<QWidget*()> anchor)
    : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      anchor_(std::move(anchor)) {
  setObjectName(QStringLiteral("Message"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setStyleSheet(QStringLiteral("QLabel { background: rgba(20, 20, 20, 220); color: #ffffff; padding: 6px 10px;"
                               " border: 1px solid #606060; border-radius: 4px; font-weight: bold; }"));
  hide_.setSingleShot(true);
  hide_.setInterval(ShownMs);
  connect(&hide_, &QTimer::timeout, this, &QWidget::hide);
}

void Toast::Show(const QString& text) {
  setText(text);
  adjustSize();
  // The anchor is asked anew for each message; with none, the label stays where it last was.
  if (QWidget* over = anchor_ ? anchor_() : nullptr) move(over->mapToGlobal(QPoint(Margin, Margin)));
  show();
  raise();
  // Starting again restarts the countdown: a message 2000 ms after the first stays until 4500 ms.
  hide_.start();
}

}  // namespace zavik
