// The console form Emu: the menu bar, the toggle bar Menu with Check1(0..10) below it, the
// Log, and the two timers of the player (Timer1, the execution tick; Timer2, the clock
// refresh).
//
// Adding to the menu bar: the File, Run, View and Help menus are reached through
// FileMenu(), RunMenu(), ViewMenu() and HelpMenu(); add an action to the one it belongs
// in (a section of its own: addSeparator() first), parented to an object that lives as
// long as the console. A shortcut on such an action acts only while the console is the
// active window (Qt::WindowShortcut, the default): application windows pass every key to
// the guest. A new top-level menu goes through MenuBar().addMenu(), placed before Help.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>

#include "console/console.h"
#include "host/qt/log_view.h"

namespace zavik {

struct System;
class LogModel;

class Emu : public QWidget {
  Q_OBJECT

 public:
  static constexpr int Timer1Interval = 20;  // ms
  static constexpr int Timer2Interval = 25;  // ms
  static constexpr int MenuInnerHeight = 32;
  static constexpr int InnerWidth = 404;
  static constexpr int LogHeight = 153;

  explicit Emu(System& player);
  ~Emu() override;

  // Start-up's layout: the bar, the Log and the console's client size; the first time, it
  // also centres the console on the screen.
  void LayOut();
  // Starts Timer1 and Timer2 (after the player's start-up has returned).
  void StartTimers();
  void StopTimers();
  // After the program has ended: a close is no longer the user's request to end.
  void AllowClose() { closeAllowed_ = true; }

  QMenuBar& MenuBar() { return menuBar_; }
  QMenu& FileMenu() { return *fileMenu_; }
  QMenu& RunMenu() { return *runMenu_; }
  QMenu& ViewMenu() { return *viewMenu_; }
  QMenu& HelpMenu() { return *helpMenu_; }

  // Gives the console a place and size remembered from an earlier run instead of the
  // designed size centred on the screen; ignored when it lies off the screen.
  void RestoreGeometry(const QRect& geometry);
  // Called with the path of an image file dropped on the console.
  std::function<void(const QString& path)> onDropImage;

  // The status line over the foot of the log: why the guest is paused, the speed; hidden
  // when empty.
  void SetStatus(const QString& text);
  const QLabel& Status() const { return status_; }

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
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void PlaceControls();
  void PlaceStatus();

  void ToggleChanged(int index, bool on);
  void CopySelection();

  System& player_;
  QMenuBar menuBar_;
  QMenu* fileMenu_;  // children of menuBar_
  QMenu* runMenu_;
  QMenu* viewMenu_;
  QMenu* helpMenu_;
  QFrame menu_;
  std::array<QPushButton*, ToggleCount> check1_{};  // children of menu_
  LogView log_;
  QLabel status_;
  LogModel* model_;  // child of this form
  QTimer timer1_;
  QTimer timer2_;
  bool closeAllowed_ = false;
  bool placed_ = false;
};

}  // namespace zavik
