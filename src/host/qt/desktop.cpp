#include "host/qt/desktop.h"

#include <QApplication>
#include <QCoreApplication>

#include "host/record_input.h"
#include "player.h"

namespace zavik {

Desktop::Desktop(QtHost& host, Player& player) : host_(host), player_(player), emu_(player) {
  QGuiApplication::setQuitOnLastWindowClosed(false);
  host_.Attach(player_, emu_);
  QObject::connect(&emu_.Timer1(), &QTimer::timeout, &emu_, [this] { host_.RepaintWindows(); });
}

Desktop::~Desktop() {
  host_.onEnded = nullptr;
  emu_.StopTimers();
  host_.Detach();
}

bool Desktop::Start() {
  player_.Start();
  if (player_.Ended()) return false;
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

std::string JoinArguments(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

}  // namespace zavik
