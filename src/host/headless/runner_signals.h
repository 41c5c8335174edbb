// SIGTERM, SIGINT and SIGHUP in zavik-run: the handler only notes the signal; the tick
// loop looks between ticks and ends the run there, as the tick limit does (every output
// written, the shutdown's clean-up run), with a status of its own.
#pragma once

#include "shell/stop_signals.h"

namespace zavik {

class StopSignals {
 public:
  // The first signal received so far, or 0; it stays received once seen.
  int Received() {
    if (received_ == 0) received_ = pipe_.Take();
    return received_;
  }

 private:
  SignalPipe pipe_;
  int received_ = 0;
};

}  // namespace zavik
