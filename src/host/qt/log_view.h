// The console's log view: a list of the log's lines, newest on top, that keeps the
// user's place. While the view is scrolled away from the newest line, new lines arrive
// above what it shows without moving it; End, or the "Newest" button that shows while
// the view is away, returns to the newest line and the view follows new lines again.
#pragma once

#include <QListView>
#include <QToolButton>

namespace zavik {

class LogView : public QListView {
  Q_OBJECT

 public:
  explicit LogView(QWidget* parent = nullptr);

  // Whether the newest line is at the top of the view (new lines then show at once).
  bool AtNewest() const;
  void ScrollToNewest();
  QToolButton& NewestButton() { return newest_; }

 protected:
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void updateGeometries() override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PlaceNewestButton();
  void ScrolledTo(int value);

  QToolButton newest_;
  int shift_ = 0;  // rows put on top since the last layout, while the view is away
};

}  // namespace zavik
