// The periodic tick above the core: the guest timer, signal delivery, the wait, the
// resumption of a waiting command list, the instructions, the caption and the watchdog.
#pragma once

namespace zavik {

struct Player;

// The Timer1 handler: guest timer, signal delivery, wait check, resumption, pause,
// up to TickBudget instructions, caption, watchdog.
void RunTick(Player& p);

}  // namespace zavik
