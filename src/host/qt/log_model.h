// The console's Log as a list model: one row per display line, newest on top.
#pragma once

#include <QAbstractListModel>
#include <QTimer>

#include "console/log.h"

namespace zavik {

// Entries prepended to the log reach the view in batches: the model keeps showing the
// lines it has announced (the newest ones it does not know yet are skipped over) and
// announces all new lines at once, at Flush or from a timer. Prepending therefore stays
// O(1) per entry however long the log grows. A view lays out all its rows after an
// insertion, so a long log is announced less often (a million lines about twice a
// second), and a log nobody looks at (SetLive(false)) not at all until it is shown.
class LogModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit LogModel(zavik::Log& log, QObject* parent = nullptr);
  ~LogModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // Announces the lines prepended since the last flush.
  void Flush();
  // Whether a view shows the lines: while not, nothing is announced; becoming live flushes.
  void SetLive(bool live);
  // The delay before prepended lines are announced, for a log of `rows` lines.
  static int FlushDelayMs(size_t rows);

 private:
  void Prepended(size_t added);
  void Cleared();

  zavik::Log& log_;
  size_t shown_ = 0;    // rows the view knows
  size_t pending_ = 0;  // lines on top of them not yet announced
  bool live_ = true;
  QTimer flushTimer_;
};

}  // namespace zavik
