#include "host/qt/log_model.h"

#include <algorithm>

namespace zavik {

LogModel::LogModel(zavik::Log& log, QObject* parent) : QAbstractListModel(parent), log_(log) {
  shown_ = log_.LineCount();
  flushTimer_.setSingleShot(true);
  connect(&flushTimer_, &QTimer::timeout, this, &LogModel::Flush);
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

int LogModel::FlushDelayMs(size_t rows) {
  // About a tenth of the time goes to the view's layout (some 40 ms for a million rows).
  return static_cast<int>(std::min<size_t>(rows / 2500, 1000));
}

void LogModel::Prepended(size_t added) {
  pending_ += added;
  if (live_ && !flushTimer_.isActive()) flushTimer_.start(FlushDelayMs(shown_));
}

void LogModel::SetLive(bool live) {
  live_ = live;
  if (live_) Flush();
  else flushTimer_.stop();
}

void LogModel::Flush() {
  flushTimer_.stop();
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
