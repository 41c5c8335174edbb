#include "shell/ending.h"

#include "player.h"
#include "shell/shell.h"

namespace zavik {

void UnloadConsole(Player& p) {
  ShutdownCleanup(p);
  throw OrderlyEnd{};
}

}  // namespace zavik
