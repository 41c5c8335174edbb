// zavik: the desktop player.
#include <QApplication>
#include <QCoreApplication>
#include <iostream>

#include "app/command_line.h"
#include "host/qt/desktop.h"
#include "host/qt/qt_host.h"
#include "player.h"

int main(int argc, char** argv) {
  const zavik::CommandLine line = zavik::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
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
  int status = 0;
  {
    // argv[0] as given: a link named after an application starts that application.
    zavik::Player player(host, argv[0], line.image.value_or(""));
    zavik::Desktop desktop(host, player);
    status = desktop.Run();
  }
  // The application windows let go by the player are deleted now.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return status;
}
