/*
 * Lets a test drive the event loop itself: waiting for a condition, or answering a dialog that
 * blocks its caller. Both waits poll from a QTimer, because timers still fire inside a nested
 * event loop. The rig clears the remembered settings first, since its player and desktop are built
 * after that member.
 */
#include "desktop_rig.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QTimer>

namespace zavik::test {

FreshSettings::FreshSettings() { QSettings(QStringLiteral("zavik"), QStringLiteral("zavik")).clear(); }

DesktopRig::DesktopRig(const std::string& commandLine)
    : player(host, ZAVIK_DESKTOP, commandLine), desktop(host, player) {}

bool DesktopRig::RunUntil(const std::function<bool()>& done, int ms) {
  if (done()) return true;
  QElapsedTimer clock;
  clock.start();
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done() || clock.elapsed() > ms) loop.quit();
  });
  poll.start();
  loop.exec();
  // Asked once more, so a condition that comes true right at the deadline still counts.
  return done();
}

void AnswerNextModal(const std::function<void(QWidget&)>& answer) {
  // Owned by the application, as the timer must outlive this call: the modal opens only after it
  // returns.
  auto* poll = new QTimer(qApp);
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    // Stopped before the answer, which may itself run an event loop and would otherwise be called
    // twice.
    poll->stop();
    poll->deleteLater();
    answer(*modal);
  });
  poll->start();
}

}  // namespace zavik::test
