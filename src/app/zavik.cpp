// zavik: the desktop player.
#include <QApplication>
#include <QCoreApplication>

#include "host/qt/desktop.h"
#include "host/qt/qt_host.h"
#include "host/qt/termination.h"
#include "player.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zavik"));
  zavik::QtHost host;
  int status = 0;
  {
    // argv[0] as given: a link named after an application starts that application.
    zavik::Player player(host, argv[0], zavik::JoinArguments(argc, argv));
    zavik::Desktop desktop(host, player);
    const zavik::TerminationSignals terminationSignals([&player] { zavik::ShutDownOnSignal(player); });
    status = desktop.Run();
  }
  // The application windows let go by the player are deleted now.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return status;
}
