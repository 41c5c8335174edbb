// The console form Emu: the toggle bar Menu with Check1(0..10), the Log, and the two
// timers of the player (Timer1, the execution tick; Timer2, the clock refresh).
#pragma once

#include <QFrame>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <array>

#include "console/console.h"
#include "host/qt/log_view.h"

namespace zavik {

struct Player;
class LogModel;

class Emu : public QWidget {
  Q_OBJECT

 public:
  static constexpr int Timer1Interval = 20;  // ms
  static constexpr int Timer2Interval = 25;  // ms
  static constexpr int MenuInnerHeight = 32;
  static constexpr int InnerWidth = 404;
  static constexpr int LogHeight = 153;

  explicit Emu(Player& player);
  ~Emu() override;

  // Start-up's layout: the bar, the Log and the console's client size; the first time, it
  // also centres the console on the screen.
  void LayOut();
  // Starts Timer1 and Timer2 (after the player's start-up has returned).
  void StartTimers();
  void StopTimers();
  // After the program has ended: a close is no longer the user's request to end.
  void AllowClose() { closeAllowed_ = true; }

  QFrame& Menu() { return menu_; }
  QPushButton& Check1(int index) { return *check1_[index]; }
  QListView& Log() { return log_; }
  LogModel& LogLines() { return *model_; }
  QTimer& Timer1() { return timer1_; }
  QTimer& Timer2() { return timer2_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void PlaceControls();
  void ToggleChanged(int index, bool on);
  void CopySelection();

  Player& player_;
  QFrame menu_;
  std::array<QPushButton*, ToggleCount> check1_{};  // children of menu_
  LogView log_;
  LogModel* model_;  // child of this form
  QTimer timer1_;
  QTimer timer2_;
  bool closeAllowed_ = false;
  bool centred_ = false;
};

}  // namespace zavik
