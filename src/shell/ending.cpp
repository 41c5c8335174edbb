#include "shell/ending.h"

#include "player.h"
#include "shell/shell.h"

namespace zavik {

void EndAtOnce(Player&, const std::string& reason) { throw ImmediateEnd{reason}; }

void UnloadConsole(Player& p) {
  ShutdownCleanup(p);
  throw OrderlyEnd{};
}

}  // namespace zavik
