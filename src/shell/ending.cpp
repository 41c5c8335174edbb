#include "shell/ending.h"

#include "console/system.h"
#include "shell/shell.h"

namespace zavik {

void EndAtOnceWithBox(System& p, const std::string& text, BoxIcon icon, const std::string& reason) {
  p.host.EndingBox(text, icon, reason);
  // What an event during the box asked for (a close of the console) comes first, as after
  // any box.
  p.RaiseDeferred();
  EndAtOnce(reason);
}

void UnloadConsole(System& p) {
  ShutdownCleanup(p);
  throw OrderlyEnd{};
}

}  // namespace zavik
