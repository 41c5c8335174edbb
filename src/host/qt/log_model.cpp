#include "host/qt/log_model.h"

#include <QTimer>

namespace zavik {

LogModel::LogModel(zavik::Log& log, QObject* parent) : QAbstractListModel(parent), log_(log) {
  shown_ = log_.LineCount();
  log_.onPrepend = [this](size_t added) { Prepended(added); };
  log_.onClear = [this] { Cleared(); };
}

LogModel::~LogModel() {
  log_.onPrepend = nullptr;
  log_.onClear = nullptr;
}

int LogModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return static_cast<int>(shown_);
}

QVariant LogModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() < 0) return {};
  const size_t line = pending_ + static_cast<size_t>(index.row());
  if (static_cast<size_t>(index.row()) >= shown_ || line >= log_.LineCount()) return {};
  return QString::fromStdString(log_.Line(line));
}

void LogModel::Prepended(size_t added) {
  pending_ += added;
  if (flushQueued_) return;
  flushQueued_ = true;
  QTimer::singleShot(0, this, [this] { Flush(); });
}

void LogModel::Flush() {
  flushQueued_ = false;
  if (pending_ == 0) return;
  beginInsertRows(QModelIndex(), 0, static_cast<int>(pending_) - 1);
  shown_ += pending_;
  pending_ = 0;
  endInsertRows();
}

void LogModel::Cleared() {
  beginResetModel();
  shown_ = 0;
  pending_ = 0;
  endResetModel();
}

}  // namespace zavik
