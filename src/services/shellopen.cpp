#include "player.h"
#include "services/commands.h"

namespace zavik {

void ShellOpen(Player&) {}

}  // namespace zavik
