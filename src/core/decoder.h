// Dispatch of one instruction on its first byte to its instruction group.
#pragma once

namespace zavik {

struct Player;

// Runs the instruction whose bytes are in InstrBytes; EIP is one past the first byte.
void Execute(Player& p);

}  // namespace zavik
