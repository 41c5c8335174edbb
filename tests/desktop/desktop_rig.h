// The desktop player in-process: the Qt host, a player started on an image as `zavik
// IMAGE` starts it, the console form and its timers; the test runs the event loop.
#pragma once

#include <QString>
#include <functional>
#include <string>

#include "host/qt/desktop.h"
#include "host/qt/qt_host.h"
#include "session/player.h"

namespace zavik::test {

// Empties the desktop's remembered settings (in the tests' private settings folder), so
// that each rig starts as a first run does.
struct FreshSettings {
  FreshSettings();
};

struct DesktopRig {
  explicit DesktopRig(const std::string& commandLine);
  FreshSettings fresh;
  QtHost host;
  Player player;
  Desktop desktop;
  Emu& console() { return desktop.Console(); }

  // Runs the event loop until `done` holds or `ms` milliseconds have passed; returns
  // whether `done` held.
  static bool RunUntil(const std::function<bool()>& done, int ms = 10000);
};

// Runs `answer` on the modal widget that the next modal call opens (found from a timer
// while it runs). `answer` gets the widget and closes it.
void AnswerNextModal(const std::function<void(QWidget&)>& answer);

}  // namespace zavik::test
