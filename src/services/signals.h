// Signals: the application's signal definitions and their lookup, the buffer in guest
// memory, the handler frame, waits and resumption. Input events arrive here as (class,
// code) from the input translation (display/input.cpp).
#pragma once

#include <cstdint>

namespace zavik {

struct System;

// Event classes of PostEvent; a class with its low four bits cleared is its kind.
inline constexpr uint32_t ClassTimer = 0x10;
inline constexpr uint32_t ClassKey = 0x100;
inline constexpr uint32_t ClassMouseButton = 0x200;
inline constexpr uint32_t ClassMousePosition = 0x201;

// The event codes of the mouse, before the definitions' code prefix is added.
inline constexpr uint32_t MousePositionCode = 0x10;
inline constexpr uint32_t MouseButtonDownCode = 0x20;  // + 0 left, 1 right, 2 middle
inline constexpr uint32_t MouseButtonUpCode = 0x30;

void SendSignal(System& p, uint32_t value);
void QueueSignal(System& p, uint32_t value);
// Looks (class, code) up in SignalDefTable and appends the signal; drops it when the
// buffer is full, the group is disabled or nothing matches.
void PostEvent(System& p, uint32_t eventClass, uint32_t code);

// A mouse event at (x, y), relative to the window's content origin: the position is kept
// for the position signals, and the position event posted. The mouse code prefix of the
// definitions is added to the code.
void PostMousePosition(System& p, int32_t x, int32_t y);
// A button event: MouseButtonDownCode or MouseButtonUpCode plus the button's index.
void PostMouseButton(System& p, uint32_t code);
// True when the definitions ask for the mouse's moves (a mouse code prefix is set).
bool MouseMovesSignalled(const System& p);
// Where the last mouse event was, relative to the content origin.
struct MousePosition {
  int32_t x = 0;
  int32_t y = 0;
};
MousePosition LastMousePosition(const System& p);

// Empties the signal-definition table.
void ClearSignalDefinitions(System& p);

// Tick steps 2 to 4, in this order. WaitCheck returns true when the tick ends there.
void SignalDeliveryStep(System& p);
bool WaitCheck(System& p);
void ResumeStep(System& p);

// Pops the signal frame (end of a dispatch with ReturnPending set).
void RestoreSignalFrame(System& p);

}  // namespace zavik
