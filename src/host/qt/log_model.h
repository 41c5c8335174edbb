// The console's Log as a list model: one row per display line, newest on top.
#pragma once

#include <QAbstractListModel>
#include <QTimer>

#include "console/log.h"

namespace zavik {

// Changes of the log reach the view in batches: the model keeps showing the rows it has
// announced (row r is the kept line `pending_ + r`: the newest lines it has not announced
// yet are skipped over) and announces all changes at once, at Flush or from a timer: first
// the oldest rows that gave way at the bottom, then the new rows on top. Prepending
// therefore stays O(1) per entry however long the log grows. A view lays out all its rows
// after a change, so a long log is announced less often (a million lines once a second),
// and a log nobody looks at (SetLive(false)) not at all until it is shown.
//
// Once entries were dropped the last row is the log's note that says how many.
class LogModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit LogModel(zavik::Log& log, QObject* parent = nullptr);
  ~LogModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // The view asks for the index of every row when it lays them out: made without the
  // base's checks through further virtual calls.
  QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // Announces the changes since the last flush.
  void Flush();
  // Whether a view shows the lines: while not, nothing is announced; becoming live flushes.
  void SetLive(bool live);
  // The delay before changes are announced, for a log of `rows` lines.
  static int FlushDelayMs(size_t rows);

 private:
  void Changed();
  void Cleared();

  zavik::Log& log_;
  size_t shown_ = 0;    // rows of kept lines the view knows (the note row not counted)
  size_t pending_ = 0;  // kept lines on top of them not yet announced
  bool noteShown_ = false;
  bool live_ = true;
  QTimer flushTimer_;
};

}  // namespace zavik
