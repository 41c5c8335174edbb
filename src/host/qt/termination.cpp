#include "host/qt/termination.h"

#include <QApplication>
#include <QWidget>

#include "console/system.h"
#include "session/input.h"

namespace zavik {

TerminationSignals::TerminationSignals(std::function<void()> onSignal) : onSignal_(std::move(onSignal)) {
  if (pipe_.ReadEnd() < 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(pipe_.ReadEnd(), QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { Drain(); });
}

// The notifier goes before the pipe whose end it watches.
TerminationSignals::~TerminationSignals() { notifier_.reset(); }

void TerminationSignals::Drain() {
  if (pipe_.Take() != 0 && onSignal_) onSignal_();
}

void ShutDownOnSignal(System& player) {
  // The close goes in as the user's own would: a recording writes it down at this point of
  // the run, so that its replay closes there too and ends as the session did.
  SendInput(player, {.kind = InputKind::CloseConsole});
  if (player.Ended()) return;
  // The player is inside a modal box or dialog: the shutdown waits for it, so close it.
  for (int i = 0; i < 8; ++i) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) break;
    modal->close();
  }
}

}  // namespace zavik
