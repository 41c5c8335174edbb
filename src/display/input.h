// Host key and mouse events on an application window, turned into input events (class,
// code) for the signals (services/signals.h), which look them up in the application's
// signal definitions.
#pragma once

#include <cstdint>

namespace zavik {

struct System;

enum MouseButton : int { ButtonLeft = 1, ButtonRight = 2, ButtonMiddle = 4 };

// Window-level key events: vk is a Windows virtual-key number; a key press carries the
// typed character's CP932 code as a signed 16-bit value.
void KeyDown(System& p, int slot, int vk);
void KeyPress(System& p, int slot, int16_t code);
void KeyUp(System& p, int slot, int vk);
// Mouse events on a window's surface; x, y in surface pixels, buttons a MouseButton mask.
void MouseDown(System& p, int slot, double x, double y, int buttons);
void MouseMove(System& p, int slot, double x, double y, int buttons);
void MouseUp(System& p, int slot, double x, double y, int buttons);
// Activation and deactivation of a window.
void WindowActivated(System& p, int slot, bool active);

// A key code after the translation of Enter, Backspace, Tab and (while the "arrow" toggle
// is on) the digits 2, 4, 6 and 8.
int32_t TranslateKey(const System& p, int32_t code);

}  // namespace zavik
