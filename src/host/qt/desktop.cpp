#include "host/qt/desktop.h"

#include <QApplication>
#include <QCoreApplication>

#include "session/input.h"
#include "session/player.h"

namespace zavik {

Desktop::Desktop(QtHost& host, Player& player)
    : host_(host), player_(player), emu_(player), commands_(host, player, emu_), debugger_(player, emu_), output_(player, emu_),
      snapshots_(host, player, emu_) {
  QGuiApplication::setQuitOnLastWindowClosed(false);
  if (const auto geometry = DesktopSettings().ConsoleGeometry()) emu_.RestoreGeometry(*geometry);
  host_.Attach(player_, emu_);
  QObject::connect(&emu_.Timer1(), &QTimer::timeout, &emu_, [this] { host_.RepaintWindows(); });
}

Desktop::~Desktop() {
  DesktopSettings().SetConsoleGeometry(emu_.geometry());
  host_.onEnded = nullptr;
  emu_.StopTimers();
  host_.Detach();
}

bool Desktop::Start() {
  player_.Start();
  if (player_.Ended()) return false;
  commands_.Started();
  emu_.StartTimers();
  return true;
}

int Desktop::Run() {
  if (!Start()) return player_.ExitStatus();
  // From now on the end of the program ends the event loop.
  host_.onEnded = [](int status) { QCoreApplication::exit(status); };
  const int status = QApplication::exec();
  host_.onEnded = nullptr;
  if (!player_.Ended()) {
    // The event loop was ended from outside (the session ends): shut down in order.
    SendInput(player_, {.kind = InputKind::CloseConsole});
    return player_.Ended() ? player_.ExitStatus() : status;
  }
  return player_.ExitStatus();
}

}  // namespace zavik
