// The desktop's Host: Qt Widgets dialogs and windows, the wall clock, QSoundEffect tones,
// detached processes.
#pragma once

#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "host/host.h"

class QSoundEffect;

namespace zavik {

struct Player;
class Emu;
class ZavikWin;

class QtHost : public Host {
 public:
  QtHost();
  ~QtHost() override;

  // The player and its console form; both outlive the attachment (Desktop attaches and
  // detaches them).
  void Attach(Player& player, Emu& console);
  void Detach();

  bool MessageBox(const std::string& text, BoxIcon icon, BoxButtons buttons) override;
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
  std::unique_ptr<HostWindow> CreateWindow(int slot) override;
  void SetConsoleVisible(bool visible) override;
  bool ConsoleVisible() const override;
  void LayOutConsole() override;
  void ProgramEnded(int status, const std::string& reason) override;

  // Called when the program has ended, after the windows are hidden and the timers stopped
  // (the desktop ends its event loop).
  std::function<void(int status)> onEnded;

  // Shows what the player drew since the windows were last painted.
  void RepaintWindows();
  // The sound effect of the tones (null before the first tone).
  const QSoundEffect* Sound() const { return sound_.get(); }

 private:
  Player* player_ = nullptr;
  Emu* console_ = nullptr;
  std::vector<QPointer<ZavikWin>> windows_;
  std::unique_ptr<QSoundEffect> sound_;
  // When ProcessEvents last let the event loop run (see there).
  std::chrono::steady_clock::time_point eventsProcessed_{};
};

}  // namespace zavik
