/*
 * Ties one player to its Qt front end: the constructor connects the parts by callbacks, Start
 * brings the program up, and Run hands control to the event loop until the program ends or the
 * loop is quit from outside. One timer, owned by the console, repaints the application windows,
 * and a second one refreshes the status line. The destructor undoes the connection to the host,
 * which outlives this object.
 */
#include "host/qt/desktop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <iostream>

#include "host/qt/zavik_win.h"
#include "session/input.h"
#include "session/record.h"
#include "session/player.h"

namespace zavik {

namespace {

constexpr int StatusMs = 250;

}  // namespace

Desktop::Desktop(QtHost& host, Player& player)
    : host_(host), player_(player), emu_(player), table_(emu_),
      toast_([&host, this]() -> QWidget* {
        for (ZavikWin* w : host.Windows())
          if (w->isVisible()) return w;
        return &emu_;
      }),
      pace_(host, player, emu_), commands_(host, player, emu_, table_, pace_, toast_),
      debugger_(player, emu_, table_), output_(player, emu_, table_),
      snapshots_(host, player, emu_, table_, [this](const QString& text) { toast_.Show(text); },
                 [this] { return commands_.Screenshot(); }),
      gdb_(player, emu_.Timer1(), host) {
  // The loop must survive the closing of windows; Run ends it through onEnded, with the program's
  // own status.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  // Menus are built only now because they look commands up by id and leave out unknown ones: the
  // parts constructed after commands_ must have added theirs first.
  commands_.BuildMenus([this](QMenu& file) { snapshots_.AddSlotMenus(file); });
  pace_.onMessage = [this](const QString& text) { toast_.Show(text); };
  if (const auto geometry = DesktopSettings().ConsoleGeometry()) emu_.RestoreGeometry(*geometry);
  host_.Attach(player_, emu_);
  QObject::connect(&emu_.Timer1(), &QTimer::timeout, &emu_, [this] { host_.RepaintWindows(); });
  status_.setInterval(StatusMs);
  QObject::connect(&status_, &QTimer::timeout, &emu_, [this] { ShowStatus(); });
  status_.start();
  commands_.waitForDebugger = [this] { AskToWaitForDebugger(); };
}

void Desktop::AskToWaitForDebugger() {
  if (gdb_.Listening()) {
    QMessageBox::information(&emu_, QStringLiteral("zavik"),
                             QObject::tr("gdb may attach on 127.0.0.1:%1 (target remote :%1).").arg(gdb_.Port()));
    return;
  }
  bool ok = false;
  const int port = QInputDialog::getInt(&emu_, QObject::tr("Wait for debugger"), QObject::tr("Port on 127.0.0.1:"),
                                        1234, 0, 65535, 1, &ok);
  if (!ok) return;
  if (const std::string error = gdb_.Listen(port); !error.empty())
    QMessageBox::warning(&emu_, QStringLiteral("zavik"), QString::fromStdString(error));
}

Desktop::~Desktop() {
  DesktopSettings().SetConsoleGeometry(emu_.geometry());
  // The host outlives the desktop and these callbacks reach into its members, so they go before
  // the members do.
  host_.onEnded = nullptr;
  host_.onWindowKey = nullptr;
  host_.onWindowKeyUp = nullptr;
  emu_.StopTimers();
  host_.Detach();
}

void Desktop::ShowStatus() {
  const bool normal = player_.run.Running() && pace_.Speed() == 1;
  // The breakpoints set while the debugger is closed are said too.
  const QString marker = debugger_.BreakpointMarker();
  // At normal speed only the breakpoint marker shows; at 2x with breakpoints set, the status text,
  // a dash and the marker. After the end the line is empty.
  QString text = player_.Ended() ? QString() : normal ? marker : commands_.StatusText();
  if (!normal && !marker.isEmpty() && !text.isEmpty()) text += QStringLiteral(" \u2014 ") + marker;
  emu_.SetStatus(text);
}

bool Desktop::Start() {
  player_.Start();
  if (player_.Ended()) return false;
  commands_.Started();
  // The initial -1 means no port was asked for. A failed Listen is only reported, and the start
  // goes on.
  if (gdbPort_ >= 0) {
    if (const std::string error = gdb_.Listen(gdbPort_); !error.empty()) std::cerr << "zavik: " << error << "\n";
    else std::cerr << "zavik: waiting for gdb on 127.0.0.1:" << gdb_.Port() << std::endl;
  }
  emu_.StartTimers();
  if (const auto* recorder = dynamic_cast<const RecordingHost*>(&player_.host))
    toast_.Show(QObject::tr("Recording on: %1").arg(QString::fromStdString(recorder->Path())));
  return true;
}

int Desktop::Run() {
  if (!Start()) return player_.ExitStatus();
  // From now on the end of the program ends the event loop.
  host_.onEnded = [](int status) { QCoreApplication::exit(status); };
  const int status = QApplication::exec();
  // The loop has returned, so an end reached through the input below has no loop left to quit.
  host_.onEnded = nullptr;
  if (!player_.Ended()) {
    // The event loop was ended from outside (the session ends): shut down in order.
    SendInput(player_, {.kind = InputKind::CloseConsole});
    return player_.Ended() ? player_.ExitStatus() : status;
  }
  return player_.ExitStatus();
}

}  // namespace zavik
