#include "player.h"
#include "services/commands.h"

namespace zavik {

Next ModuleHandleInit(Player&) { return Next::Continue; }
Next ModuleUnsupported(Player&) { return Next::Continue; }
Next ModuleHandleMove(Player&) { return Next::Continue; }
Next ModuleMap(Player&) { return Next::Continue; }
Next ModuleUnmap(Player&) { return Next::Continue; }
Next ModuleInfo(Player&) { return Next::Continue; }
Next ModuleResize(Player&) { return Next::Continue; }

}  // namespace zavik
