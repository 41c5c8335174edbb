// The system-call gates and the command-list dispatcher.
#pragma once

#include <cstdint>

namespace zavik {

struct Player;

// Performs one system call for a far call with this selector (see the command table).
void ApiDispatch(Player& p, int32_t selector);
// Reads the next doubleword of the command list at DS:EBX and advances EBX.
uint32_t ReadParam(Player& p);

}  // namespace zavik
