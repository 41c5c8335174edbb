// SIGTERM, SIGINT and SIGHUP on the desktop: the orderly shutdown, as when the user
// closes the console (the tone stops, the temporary files go), then the usual exit.
#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>

#include "shell/stop_signals.h"

namespace zavik {

struct System;

class TerminationSignals {
 public:
  // Catches the three signals from now on; each one received runs `onSignal` in the event
  // loop. One instance at a time.
  explicit TerminationSignals(std::function<void()> onSignal);
  // The default dispositions again.
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  void Drain();

  SignalPipe pipe_;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::function<void()> onSignal_;
};

// What a termination signal does: closes the console (the orderly shutdown), handed in as
// an input, so that a recording of the session holds the close. A modal box
// or dialog open at that moment is closed first, as if cancelled, so the shutdown runs
// without waiting for the user.
void ShutDownOnSignal(System& player);

}  // namespace zavik
