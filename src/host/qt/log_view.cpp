#include "host/qt/log_view.h"

#include <QKeyEvent>
#include <QScrollBar>

namespace zavik {

LogView::LogView(QWidget* parent) : QListView(parent), newest_(this) {
  // One scroll step per row, so that the scroll value is the row on top.
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  newest_.setObjectName(QStringLiteral("Newest"));
  newest_.setText(tr("Newest"));
  newest_.setToolTip(tr("Back to the newest entry (End)"));
  newest_.setFocusPolicy(Qt::NoFocus);
  newest_.hide();
  connect(&newest_, &QToolButton::clicked, this, &LogView::ScrollToNewest);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &LogView::ScrolledTo);
}

bool LogView::AtNewest() const { return verticalScrollBar()->value() == 0 && shift_ == 0; }

void LogView::ScrollToNewest() {
  shift_ = 0;
  verticalScrollBar()->setValue(0);
  ScrolledTo(0);
}

void LogView::rowsInserted(const QModelIndex& parent, int start, int end) {
  // Lines put on top while the view is away push its rows down by their number; the
  // next layout scrolls down as far, so the rows shown stay where they were.
  if (!parent.isValid() && start == 0 && !AtNewest()) shift_ += end - start + 1;
  QListView::rowsInserted(parent, start, end);
}

void LogView::updateGeometries() {
  QListView::updateGeometries();
  if (shift_ == 0) return;
  QScrollBar& bar = *verticalScrollBar();
  const int value = bar.value() + shift_;
  shift_ = 0;
  bar.setValue(value);
}

void LogView::keyPressEvent(QKeyEvent* event) {
  // The newest line is on top: End goes there, Ctrl+End to the oldest.
  if (event->key() == Qt::Key_End && event->modifiers() == Qt::NoModifier) {
    ScrollToNewest();
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_End && event->modifiers() == Qt::ControlModifier) {
    scrollToBottom();
    event->accept();
    return;
  }
  QListView::keyPressEvent(event);
}

void LogView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  PlaceNewestButton();
}

void LogView::ScrolledTo(int value) {
  const bool away = value > 0 || shift_ > 0;
  if (away == newest_.isVisible()) return;
  newest_.setVisible(away);
  if (away) PlaceNewestButton();
}

void LogView::PlaceNewestButton() {
  // In the top right corner of the rows, beside the scroll bar.
  newest_.adjustSize();
  const QRect rows = viewport()->geometry();
  newest_.move(rows.right() - newest_.width() - 2, rows.top() + 2);
  newest_.raise();
}

}  // namespace zavik
