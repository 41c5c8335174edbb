// zavik: the desktop player.
#include <QApplication>
#include <QCoreApplication>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "app/command_line.h"
#include "host/qt/desktop.h"
#include "host/qt/qt_host.h"
#include "host/qt/termination.h"
#include "session/player.h"
#include "session/record.h"
#include "shell/large_blocks.h"

int main(int argc, char** argv) {
  zavik::MapLargeBlocks();
  const zavik::CommandLine line = zavik::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  // Usage errors, help and version are settled before QApplication exists, so they need no
  // display. An error wins over --help given earlier on the same line.
  if (!line.error.empty()) {
    std::cerr << "zavik: " << line.error << "\nTry 'zavik --help'.\n";
    return 2;
  }
  if (line.help) {
    std::cout << zavik::UsageText();
    return 0;
  }
  if (line.version) {
    std::cout << "zavik " << ZAVIK_VERSION << "\n";
    return 0;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zavik"));
  QApplication::setApplicationVersion(QStringLiteral(ZAVIK_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("zavik"));
  zavik::QtHost host;
  // With --record, a recording host stands between the player and the desktop.
  std::unique_ptr<zavik::RecordingHost> recorder;
  // The recorder is declared after host and so is destroyed before the host it was given.
  if (const auto record = line.values.find("--record"); record != line.values.end()) {
    recorder = std::make_unique<zavik::RecordingHost>(host, record->second);
    if (!recorder->Ok()) {
      std::cerr << "zavik: cannot write the recording " << record->second << "\n";
      return 2;
    }
  }
  int gdbPort = -1;
  if (const auto gdb = line.values.find("--gdb"); gdb != line.values.end()) {
    char* end = nullptr;
    const long port = std::strtol(gdb->second.c_str(), &end, 10);
    // The empty test is needed because strtol on "" leaves end at the terminator, as after a full
    // parse. "80x" stops at 'x' and is refused; an overflowing number comes back as a limit of
    // long, outside the port range.
    if (gdb->second.empty() || *end != '\0' || port < 0 || port > 65535) {
      std::cerr << "zavik: --gdb takes a port from 0 to 65535\n";
      return 2;
    }
    // Port 0 is accepted, which is why -1 stands for no --gdb.
    gdbPort = static_cast<int>(port);
  }
  zavik::Host& playerHost = recorder ? static_cast<zavik::Host&>(*recorder) : host;
  int status = 0;
  {
    // argv[0] as given: a link named after an application starts that application.
    zavik::Player player(playerHost, argv[0], line.image.value_or(""));
    if (recorder) recorder->Attach(player);
    zavik::Desktop desktop(host, player);
    if (gdbPort >= 0) desktop.ListenForGdbAtStart(gdbPort);
    const zavik::TerminationSignals terminationSignals([&player] { zavik::ShutDownOnSignal(player); });
    // Run's result goes into the outer status because desktop no longer exists at the return.
    status = desktop.Run();
  }
  // The application windows let go by the player are deleted now.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return status;
}
