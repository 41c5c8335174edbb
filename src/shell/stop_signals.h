// SIGTERM, SIGINT and SIGHUP as a pipe: while a SignalPipe lives, the handler of each only
// writes the signal's number into it (async-signal-safe), and the program reads it at a
// safe point: zavik-run between two ticks, the desktop in its event loop (the read end is
// a file descriptor it can watch). Both then end the run in order.
#pragma once

namespace zavik {

class SignalPipe {
 public:
  // Catches the three signals from now on. One instance at a time.
  SignalPipe();
  // The default dispositions again.
  ~SignalPipe();
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  // The pipe's read end (non-blocking), or -1 when no pipe could be made.
  int ReadEnd() const { return readEnd_; }
  // Reads every signal noted since the last call: the first one's number, or 0.
  int Take();

 private:
  int readEnd_ = -1, writeEnd_ = -1;
};

}  // namespace zavik
