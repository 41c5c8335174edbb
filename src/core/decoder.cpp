#include "core/decoder.h"

#include "console/format.h"
#include "player.h"

namespace zavik {

// Placeholder until the instruction groups land: every opcode takes the undefined path.
void Execute(Player& p) {
  LogWithRegisters(p, "PANIC : " + HexBytes(p.m.InstrBytes.data(), 6) + " OpCode");
  p.con.Set(TEmu, false);
}

}  // namespace zavik
