#include "shell/ending.h"

#include "player.h"
#include "shell/shell.h"

namespace zavik {

void EndAtOnceWithBox(Player& p, const std::string& text, BoxIcon icon, const std::string& reason) {
  p.host.EndingBox(text, icon, reason);
  // What an event during the box asked for (a close of the console) comes first, as after
  // any box.
  p.RaiseDeferred();
  EndAtOnce(reason);
}

void UnloadConsole(Player& p) {
  ShutdownCleanup(p);
  throw OrderlyEnd{};
}

}  // namespace zavik
