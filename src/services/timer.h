// The guest timer and the millisecond clock.
#pragma once

namespace zavik {

struct System;

// Tick step 1: posts the timer event when the due time has come.
void TimerExpiryCheck(System& p);
// Timer2 (every 25 ms): ClockMs from the host's time of day; keeps counting past midnight.
void ClockRefresh(System& p);

}  // namespace zavik
