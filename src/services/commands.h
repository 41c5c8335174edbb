// The non-display commands of the two gates. Each reads its own parameters with ReadParam
// and says whether the command list goes on.
#pragma once

#include <cstdint>

namespace zavik {

struct Player;

enum class Next { Continue, EndDispatch };

// Library initialisation, exit and simple queries.
Next LibraryInit(Player& p, uint32_t firstParam);  // 0x04; firstParam is the peeked doubleword
Next AppExit(Player& p);                           // 0x08
Next ScreenSizeGet(Player& p);                     // 0x14
Next RandomGet(Player& p);                         // 0x118
// Resets the signal state and marks the library initialised.
void InitialiseLibrary(Player& p);

// Signals.
Next SignalHandlerSet(Player& p);  // 0x10
Next SignalAck(Player& p);         // 0x18
Next SignalBufferInit(Player& p);  // 0x60
Next SignalDefine(Player& p);      // 0x68

// Guest timer.
Next TimerTag(Player& p);    // 0x70
Next TimerClose(Player& p);  // 0x74
Next TimerSet(Player& p);    // 0x78

// Tones.
Next SoundTrackOpen(Player& p);   // 0x80
Next SoundTrackClose(Player& p);  // 0x84
Next SoundTrackTone(Player& p);   // 0x8C

// Module handles and files.
Next ModuleHandleInit(Player& p);  // 0xA0
Next ModuleUnsupported(Player& p); // 0xA8
Next ModuleHandleMove(Player& p);  // 0xAC
Next ModuleMap(Player& p);         // 0xC0
Next ModuleUnmap(Player& p);       // 0xC4
Next ModuleInfo(Player& p);        // 0xC8
Next ModuleResize(Player& p);      // 0x120

// The system API gate's document opening (0x20).
void ShellOpen(Player& p);

}  // namespace zavik
