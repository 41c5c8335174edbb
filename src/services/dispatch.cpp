#include "services/dispatch.h"

#include "core/memory.h"
#include "player.h"

namespace zavik {

// Placeholder until the dispatcher lands.
void ApiDispatch(Player&, int32_t) {}

uint32_t ReadParam(Player& p) {
  const uint32_t v = ReadDword(p, p.m.SegRegs[DS], p.m.Regs[EBX]);
  p.m.Regs[EBX] = static_cast<int32_t>(static_cast<uint32_t>(p.m.Regs[EBX]) + 4);
  return v;
}

}  // namespace zavik
