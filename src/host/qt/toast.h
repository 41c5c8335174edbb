// Short messages on the screen over the application ("State 3 saved", "Rewound 1 s",
// "Screenshot saved: NAME", a change of speed, recording on or off): a small label at the
// top left of the first application window shown (of the console when none is), gone after
// a few seconds. It is a window of its own that takes neither the focus nor the mouse, so
// the application's own pixels (and its screenshots) stay as they are.
#pragma once

#include <QLabel>
#include <QTimer>
#include <functional>

namespace zavik {

class Toast : public QLabel {
  Q_OBJECT

 public:
  static constexpr int ShownMs = 2500;

  // `anchor` gives the widget to show the message over (null: none).
  explicit Toast(std::function<QWidget*()> anchor);

  void Show(const QString& text);
  // The last message shown (the tests read it), empty once it has gone.
  QString Shown() const { return isVisible() ? text() : QString(); }

 private:
  std::function<QWidget*()> anchor_;
  QTimer hide_;
};

}  // namespace zavik
