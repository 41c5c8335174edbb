// Signals: the buffer in guest memory, the handler frame, waits and resumption.
#pragma once

#include <cstdint>

namespace zavik {

struct Player;

// Event classes of PostEvent; a class with its low four bits cleared is its kind.
inline constexpr uint32_t ClassTimer = 0x10;
inline constexpr uint32_t ClassKey = 0x100;
inline constexpr uint32_t ClassMouseButton = 0x200;
inline constexpr uint32_t ClassMousePosition = 0x201;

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
