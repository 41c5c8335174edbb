#include "services/timer.h"

#include "player.h"

namespace zavik {

// Placeholders until the timer services land.
void TimerExpiryCheck(Player&) {}
void ClockRefresh(Player&) {}

}  // namespace zavik
