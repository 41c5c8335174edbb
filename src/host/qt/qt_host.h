// The desktop's Host: Qt Widgets dialogs and windows, the wall clock, QSoundEffect tones,
// detached processes.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "display/glyphs.h"
#include "host/host.h"
#include "host/qt/zoom.h"

class QKeyEvent;
class QMenu;
class QSoundEffect;

namespace zavik {

struct System;
class Emu;
class ZavikWin;

class QtHost : public Host {
 public:
  QtHost();
  ~QtHost() override;

  // The player and its console form; both outlive the attachment (Desktop attaches and
  // detaches them).
  void Attach(System& player, Emu& console);
  void Detach();

  bool MessageBox(const std::string& text, BoxIcon icon, BoxButtons buttons) override;
  void EndingBox(const std::string& text, BoxIcon icon, const std::string& reason) override;
  std::optional<std::string> ChooseFile(const std::string& title, const std::string& filter,
                                        std::string& error) override;
  ScreenSize Screen() override;
  void ProcessEvents() override;
  double TimeOfDay() override;
  void PlayLooping(const std::string& path) override;
  void StopSound() override;
  bool StartProcess(const std::string& program, const std::vector<std::string>& args,
                    std::string& error) override;
  int OpenDocument(const std::string& path, const std::string& workingFolder) override;
  const GlyphRenderer& WindowFont() override;
  std::unique_ptr<HostWindow> CreateWindow(int slot) override;
  void SetConsoleVisible(bool visible) override;
  bool ConsoleVisible() const override;
  void LayOutConsole() override;
  void ProgramEnded(int status, const std::string& reason) override;

  // Called when the program has ended, after the windows are hidden and the timers stopped
  // (the desktop ends its event loop).
  std::function<void(int status)> onEnded;

  // From now on the time of day goes on from `timeOfDay` (a loaded state's clock): the
  // wall clock keeps that offset.
  void ContinueClockFrom(double timeOfDay);
  // The clock of the ticks (under a changed speed): the time of day stands, and goes on
  // only by AdvanceTickClock; off, the wall clock goes on from where it stood.
  void UseTickClock(bool on);
  bool TickClock() const { return tickClock_; }
  void AdvanceTickClock(double seconds);

  // Shows what the player drew since the windows were last painted.
  void RepaintWindows();

  // The zoom of the application windows, applied to open and to new windows. The logic
  // then sees the screen divided by it, as it sees the windows.
  void SetZoom(zavik::Zoom zoom);
  zavik::Zoom Zoom() const { return zoom_; }
  // The application windows the player holds (shown or hidden), in the order opened.
  std::vector<ZavikWin*> Windows() const;

  // The context menu of an application window's title bar (right button): each builder
  // adds its items for that window, in the order the builders were added. The menu is
  // built anew for each press and deleted when it closes; an action that runs later must
  // not keep the window by reference (hold a QPointer).
  using TitleMenuBuilder = std::function<void(QMenu& menu, ZavikWin& window)>;
  void AddTitleMenuBuilder(TitleMenuBuilder builder);
  // Called with the path of a file dropped on an application window.
  std::function<void(const QString& path)> onDropFile;
  // Called first with each key pressed and let go on an application window: true when it
  // was the desktop's own key (see ZavikWin::onHotKey).
  std::function<bool(const QKeyEvent& event)> onWindowKey;
  std::function<bool(const QKeyEvent& event)> onWindowKeyUp;
  // The sound effect of the tones (null before the first tone).
  const QSoundEffect* Sound() const { return sound_.get(); }

 private:
  System* player_ = nullptr;
  Emu* console_ = nullptr;
  double clockOffset_ = 0;  // seconds added to the wall clock
  bool tickClock_ = false;
  double tickTime_ = 0;     // the time of day of the tick clock
  void ShowTitleMenu(ZavikWin& window, QPoint global);

  std::vector<QPointer<ZavikWin>> windows_;
  std::vector<TitleMenuBuilder> titleMenuBuilders_;
  zavik::Zoom zoom_;
  std::unique_ptr<QSoundEffect> sound_;
  bool silentSaid_ = false;  // the missing audio device was said
  std::unique_ptr<GlyphRenderer> font_;  // set up at the first print
  // When ProcessEvents last let the event loop run (see there).
  std::chrono::steady_clock::time_point eventsProcessed_{};
};

}  // namespace zavik
