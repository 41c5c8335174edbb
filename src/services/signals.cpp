#include "services/signals.h"

#include "player.h"

namespace zavik {

// Placeholders until the signal services land.
void SendSignal(Player&, uint32_t) {}
void QueueSignal(Player&, uint32_t) {}
void PostEvent(Player&, uint32_t, uint32_t) {}
void SignalDeliveryStep(Player&) {}
bool WaitCheck(Player&) { return false; }
void ResumeStep(Player&) {}
void RestoreSignalFrame(Player&) {}

}  // namespace zavik
