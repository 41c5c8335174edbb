// Signals: the buffer in guest memory, the handler frame, waits and resumption.
#pragma once

#include <cstdint>

namespace zavik {

struct Player;

void SendSignal(Player& p, uint32_t value);
void QueueSignal(Player& p, uint32_t value);
// Looks (class, code) up in SignalDefTable and appends the signal; drops it when the
// buffer is full, the group is disabled or nothing matches.
void PostEvent(Player& p, uint32_t eventClass, uint32_t code);

// Tick steps 2 to 4, in this order. WaitCheck returns true when the tick ends there.
void SignalDeliveryStep(Player& p);
bool WaitCheck(Player& p);
void ResumeStep(Player& p);

// Pops the signal frame (end of a dispatch with ReturnPending set).
void RestoreSignalFrame(Player& p);

}  // namespace zavik
