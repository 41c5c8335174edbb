/* signal and raise over one table of handlers, signals 1 to 31. */
#include <errno.h>
#include <signal.h>
#include <stdlib.h>

enum { SIGNALS = 32 };

static __zavik_signal_handler handlers[SIGNALS];

__zavik_signal_handler signal(int sig, __zavik_signal_handler handler) {
  if (sig <= 0 || sig >= SIGNALS) {
    errno = EINVAL;
    return SIG_ERR;
  }
  const __zavik_signal_handler previous = handlers[sig];
  handlers[sig] = handler;
  return previous;
}

/* The handler stays set after it ran, as with the GNU C library's signal. */
int raise(int sig) {
  if (sig <= 0 || sig >= SIGNALS) {
    errno = EINVAL;
    return -1;
  }
  const __zavik_signal_handler handler = handlers[sig];
  if (handler == SIG_IGN) return 0;
  if (handler == SIG_DFL) _Exit(128 + sig);
  handler(sig);
  return 0;
}
