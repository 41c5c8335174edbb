// SIGTERM, SIGINT and SIGHUP in zavik-run: the handler only notes the signal; the tick
// loop looks between ticks and ends the run there, as the tick limit does (every output
// written, the shutdown's clean-up run), with a status of its own.
#pragma once

namespace zavik {

class StopSignals {
 public:
  // Catches the three signals from now on. One instance at a time.
  StopSignals();
  // The default dispositions again.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The first signal received so far, or 0; it stays received once seen.
  int Received();

 private:
  int readEnd_ = -1, writeEnd_ = -1;
  int received_ = 0;
};

}  // namespace zavik
