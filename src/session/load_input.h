// A state loaded as an event of the one input entry (InputKind::LoadState): a state file, a
// quick slot or a rewind on the desktop, and the same load in a replay.
#pragma once

namespace zavik {

struct System;
struct StateLoad;

// Loads the state's bytes (read from its path when it has none) into the player, and
// says in `load` what came of it. Nothing changes when it cannot be loaded.
void LoadStateInput(System& p, StateLoad& load);

}  // namespace zavik
