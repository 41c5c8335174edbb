// Dispatch of one instruction on its first byte to its instruction group.
#pragma once

#include <array>

#include "player.h"

namespace zavik {

using InstructionHandler = void (*)(Player&);

// The handler of every first byte (see HandlerFor in decoder.cpp).
extern const std::array<InstructionHandler, 256> HandlerTable;

// Runs the instruction whose bytes are in InstrBytes; EIP is one past the first byte.
inline void Execute(Player& p) { HandlerTable[p.m.InstrBytes[0]](p); }

}  // namespace zavik
