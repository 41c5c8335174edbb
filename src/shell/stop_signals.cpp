#include "shell/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace zavik {

namespace {

constexpr int Caught[] = {SIGTERM, SIGINT, SIGHUP};

// The write end of the pipe, the only thing the handler knows: it writes the signal's
// number there and nothing else (write is async-signal-safe).
std::atomic<int> wakeEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int signo) {
  const int saved = errno;
  const int fd = wakeEnd.load();
  const auto byte = static_cast<unsigned char>(signo);
  if (fd >= 0) {
    const ssize_t written = ::write(fd, &byte, 1);
    (void)written;  // a full pipe already holds a signal
  }
  errno = saved;
}

void SetDisposition(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signo : Caught) ::sigaction(signo, &action, nullptr);
}

}  // namespace

SignalPipe::SignalPipe() {
  // Both ends close on exec, so a started process inherits neither; the handlers
  // themselves fall back to the defaults in a new program.
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  readEnd_ = ends[0];
  writeEnd_ = ends[1];
  wakeEnd.store(writeEnd_);
  SetDisposition(OnStopSignal);
}

SignalPipe::~SignalPipe() {
  if (readEnd_ < 0) return;
  SetDisposition(SIG_DFL);
  wakeEnd.store(-1);
  ::close(readEnd_);
  ::close(writeEnd_);
}

int SignalPipe::Take() {
  if (readEnd_ < 0) return 0;
  unsigned char bytes[16];
  int first = 0;
  for (ssize_t n; (n = ::read(readEnd_, bytes, sizeof bytes)) > 0;)
    if (first == 0) first = bytes[0];
  return first;
}

}  // namespace zavik
