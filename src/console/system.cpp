/*
 * Gives the host control, then rethrows in the caller whatever request was deferred meanwhile.
 */
#include "console/system.h"

namespace zavik {

void System::RaiseDeferred() {
  if (deferred_) {
    std::exception_ptr e = deferred_;
    // Cleared before the throw, so a request is raised once and Defer can keep a new one.
    deferred_ = nullptr;
    std::rethrow_exception(e);
  }
}

void Yield(System& p) {
  p.host.ProcessEvents();
  p.RaiseDeferred();
}

bool MessageBox(System& p, const std::string& text, BoxIcon icon, BoxButtons buttons) {
  const bool answer = p.host.MessageBox(text, icon, buttons);
  // A deferred request throws here, and the answer is then lost.
  p.RaiseDeferred();
  return answer;
}

}  // namespace zavik
