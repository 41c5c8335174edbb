// The non-display commands of the two gates. Each reads its own parameters with ReadParam
// and says whether the command list goes on.
#pragma once

#include <cstdint>

namespace zavik {

struct System;

enum class Next { Continue, EndDispatch };

// Library initialisation, exit and simple queries.
Next LibraryInit(System& p, uint32_t firstParam);  // 0x04; firstParam is the peeked doubleword
Next AppExit(System& p);                           // 0x08
Next ScreenSizeGet(System& p);                     // 0x14
Next RandomGet(System& p);                         // 0x118
// Resets the signal state and marks the library initialised.
void InitialiseLibrary(System& p);

// Signals.
Next SignalHandlerSet(System& p);  // 0x10
Next SignalAck(System& p);         // 0x18
Next SignalBufferInit(System& p);  // 0x60
Next SignalDefine(System& p);      // 0x68

// Guest timer.
Next TimerTag(System& p);    // 0x70
Next TimerClose(System& p);  // 0x74
Next TimerSet(System& p);    // 0x78

// Tones.
Next SoundTrackOpen(System& p);   // 0x80
Next SoundTrackClose(System& p);  // 0x84
Next SoundTrackTone(System& p);   // 0x8C

// Module handles and files.
Next ModuleHandleInit(System& p);  // 0xA0
Next ModuleUnsupported(System& p); // 0xA8
Next ModuleHandleMove(System& p);  // 0xAC
Next ModuleMap(System& p);         // 0xC0
Next ModuleUnmap(System& p);       // 0xC4
Next ModuleInfo(System& p);        // 0xC8
Next ModuleResize(System& p);      // 0x120

// The system API gate's document opening (0x20).
void ShellOpen(System& p);

}  // namespace zavik
