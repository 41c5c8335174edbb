// How the program ends: the endings (core/ending.h) and the orderly shutdown.
#pragma once

#include "core/ending.h"
#include "host/host.h"

namespace zavik {

// Unloads the console: the orderly shutdown (stop the tone, delete the temporary files),
// then the end.
[[noreturn]] void UnloadConsole(Player& p);

}  // namespace zavik
