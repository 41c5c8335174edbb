/*
 * Runs xdg-open as a child, waits for it for a bounded time and folds a failed start, a crash, an
 * exit status or a still running child into one result number.
 */
#include "host/qt/opener.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace zavik {

int MapOpenerExit(int exitStatus) {
  switch (exitStatus) {
    case 0: return OpenSucceeded;
    case 2: return 2;
    case 3: return 31;
    case 4: return 27;
    // Exit status 1 gives -1. Unix statuses end at 255, so the lowest result here is -255 and
    // stays apart from OpenerCrashed.
    default: return -exitStatus;
  }
}

int OpenWithDesktop(const std::string& path, const std::string& workingFolder, int waitMs) {
  QProcess opener;
  opener.setProgram(QStringLiteral("xdg-open"));
  opener.setArguments(QStringList{QString::fromStdString(path)});
  if (!workingFolder.empty()) opener.setWorkingDirectory(QString::fromStdString(workingFolder));
  opener.setStandardInputFile(QProcess::nullDevice());
  opener.setProcessChannelMode(QProcess::ForwardedChannels);
  opener.start();
  if (!opener.waitForStarted()) return 31;  // no xdg-open: no way to open documents
  if (!opener.waitForFinished(waitMs)) {
    if (opener.state() == QProcess::Running) {
      // xdg-open runs the program in the foreground; ending xdg-open leaves the program.
      opener.kill();
      // Collects the killed child before the QProcess goes out of scope.
      opener.waitForFinished(1000);
      return OpenSucceeded;
    }
    return OpenerCrashed;
  }
  if (opener.exitStatus() != QProcess::NormalExit) return OpenerCrashed;
  return MapOpenerExit(opener.exitCode());
}

}  // namespace zavik
