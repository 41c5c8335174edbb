#include "host/qt/log_model.h"

#include <algorithm>

namespace zavik {

LogModel::LogModel(zavik::Log& log, QObject* parent) : QAbstractListModel(parent), log_(log) {
  shown_ = log_.KeptLineCount();
  noteShown_ = log_.DroppedEntries() > 0;
  flushTimer_.setSingleShot(true);
  connect(&flushTimer_, &QTimer::timeout, this, &LogModel::Flush);
  log_.onPrepend = [this](size_t added) {
    pending_ += added;
    Changed();
  };
  // The kept lines that gave way are removed from the view at the next flush; until then
  // their rows show nothing.
  log_.onDrop = [this](size_t) { Changed(); };
  log_.onClear = [this] { Cleared(); };
}

LogModel::~LogModel() {
  log_.onPrepend = nullptr;
  log_.onDrop = nullptr;
  log_.onClear = nullptr;
}

int LogModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return static_cast<int>(shown_ + (noteShown_ ? 1 : 0));
}

QModelIndex LogModel::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || column != 0 || row < 0 || row >= rowCount()) return {};
  return createIndex(row, column);
}

QVariant LogModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() < 0) return {};
  const auto row = static_cast<size_t>(index.row());
  if (row == shown_ && noteShown_) return QString::fromStdString(log_.DropNote());
  const size_t line = pending_ + row;
  if (row >= shown_ || line >= log_.KeptLineCount()) return {};
  return QString::fromStdString(log_.Line(line));
}

int LogModel::FlushDelayMs(size_t rows) {
  // The view's layout after a change takes some 30 to 45 ms a million rows, time the
  // guest's ticks wait for: a long log is announced seldom enough that the layouts take
  // a twentieth of the time at most (a million rows once a second), and at least every
  // four seconds (the log's ceiling keeps it to some four million rows).
  return static_cast<int>(std::min<size_t>(rows / 1000, 4000));
}

void LogModel::Changed() {
  if (live_ && !flushTimer_.isActive()) flushTimer_.start(FlushDelayMs(shown_));
}

void LogModel::SetLive(bool live) {
  live_ = live;
  if (live_) Flush();
  else flushTimer_.stop();
}

void LogModel::Flush() {
  flushTimer_.stop();
  // The bottom rows whose lines gave way; the lines not yet announced may have gone too.
  const size_t kept = log_.KeptLineCount();
  const size_t pending = std::min(pending_, kept);
  const size_t shown = kept - pending;
  if (shown < shown_) {
    beginRemoveRows(QModelIndex(), static_cast<int>(shown), static_cast<int>(shown_) - 1);
    pending_ = pending;
    shown_ = shown;
    endRemoveRows();
  }
  pending_ = pending;
  if (pending_ > 0) {
    beginInsertRows(QModelIndex(), 0, static_cast<int>(pending_) - 1);
    shown_ += pending_;
    pending_ = 0;
    endInsertRows();
  }
  const bool note = log_.DroppedEntries() > 0;
  if (note && !noteShown_) {
    const int row = static_cast<int>(shown_);
    beginInsertRows(QModelIndex(), row, row);
    noteShown_ = true;
    endInsertRows();
  } else if (note) {
    const QModelIndex row = index(static_cast<int>(shown_));
    Q_EMIT dataChanged(row, row, {Qt::DisplayRole});
  }
}

void LogModel::Cleared() {
  beginResetModel();
  shown_ = 0;
  pending_ = 0;
  noteShown_ = false;
  endResetModel();
}

}  // namespace zavik
