#include "host/qt/termination.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "console/system.h"
#include "session/input.h"

namespace zavik {

namespace {

constexpr int Caught[] = {SIGTERM, SIGINT, SIGHUP};

// The write end of the pipe, the only thing the handler knows: it writes the signal's
// number there and nothing else (write is async-signal-safe).
std::atomic<int> wakeEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnTerminationSignal(int signo) {
  const int saved = errno;
  const int fd = wakeEnd.load();
  const auto byte = static_cast<unsigned char>(signo);
  if (fd >= 0) {
    const ssize_t written = ::write(fd, &byte, 1);
    (void)written;  // a full pipe already holds a wake-up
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

TerminationSignals::TerminationSignals(std::function<void()> onSignal) : onSignal_(std::move(onSignal)) {
  // Both ends close on exec, so a started process inherits neither; the handlers
  // themselves fall back to the defaults in a new program.
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  readEnd_ = ends[0];
  writeEnd_ = ends[1];
  wakeEnd.store(writeEnd_);
  notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { Drain(); });
  SetDisposition(OnTerminationSignal);
}

TerminationSignals::~TerminationSignals() {
  if (readEnd_ < 0) return;
  SetDisposition(SIG_DFL);
  wakeEnd.store(-1);
  notifier_.reset();
  ::close(readEnd_);
  ::close(writeEnd_);
}

void TerminationSignals::Drain() {
  unsigned char bytes[16];
  bool received = false;
  while (::read(readEnd_, bytes, sizeof bytes) > 0) received = true;
  if (received && onSignal_) onSignal_();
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
