// How the program ends: the endings (core/ending.h) and the orderly shutdown.
#pragma once

#include "core/ending.h"
#include "host/host.h"

namespace zavik {

struct System;

// Shows the box `text` (OK) that tells the user of the end, with the reason as its
// details where the desktop shows them, then ends at once with that reason.
[[noreturn]] void EndAtOnceWithBox(System& p, const std::string& text, BoxIcon icon, const std::string& reason);

// Unloads the console: the orderly shutdown (stop the tone, delete the temporary files),
// then the end.
[[noreturn]] void UnloadConsole(System& p);

}  // namespace zavik
