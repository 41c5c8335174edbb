// zavik: the desktop player.
#include <QApplication>
#include <QCoreApplication>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

#include "host/qt/desktop.h"
#include "host/qt/qt_host.h"
#include "host/record.h"
#include "player.h"

namespace {

// Takes "--record FILE" out of the arguments; the rest are the player's command line.
std::string TakeRecordOption(int& argc, char** argv, bool& bad) {
  std::string path;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--record") == 0) {
      if (i + 1 >= argc) {
        bad = true;
        break;
      }
      path = argv[++i];
      continue;
    }
    argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  bool bad = false;
  const std::string recordPath = TakeRecordOption(argc, argv, bad);
  if (bad) {
    std::cerr << "zavik: --record needs a file\n";
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zavik"));
  zavik::QtHost host;
  std::unique_ptr<zavik::RecordingHost> recorder;
  if (!recordPath.empty()) {
    recorder = std::make_unique<zavik::RecordingHost>(host, recordPath);
    if (!recorder->Ok()) {
      std::cerr << "zavik: cannot write the recording " << recordPath << "\n";
      return 2;
    }
  }
  zavik::Host& playerHost = recorder ? static_cast<zavik::Host&>(*recorder) : host;
  int status = 0;
  {
    // argv[0] as given: a link named after an application starts that application.
    zavik::Player player(playerHost, argv[0], zavik::JoinArguments(argc, argv));
    if (recorder) recorder->Attach(player);
    zavik::Desktop desktop(host, player);
    status = desktop.Run();
  }
  // The application windows let go by the player are deleted now.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return status;
}
