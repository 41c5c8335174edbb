// Host key and mouse events on an application window, turned into input events (class,
// code) for the signals (services/signals.h), which look them up in the application's
// signal definitions.
#pragma once

#include <cstdint>

namespace zavik {

struct Player;

enum MouseButton : int { ButtonLeft = 1, ButtonRight = 2, ButtonMiddle = 4 };

// Window-level key events: vk is a Windows virtual-key number; a key press carries the
// typed character's CP932 code as a signed 16-bit value.
void KeyDown(Player& p, int slot, int vk);
void KeyPress(Player& p, int slot, int16_t code);
void KeyUp(Player& p, int slot, int vk);
// Mouse events on a window's surface; x, y in surface pixels, buttons a MouseButton mask.
void MouseDown(Player& p, int slot, double x, double y, int buttons);
void MouseMove(Player& p, int slot, double x, double y, int buttons);
void MouseUp(Player& p, int slot, double x, double y, int buttons);
// Activation and deactivation of a window.
void WindowActivated(Player& p, int slot, bool active);

// A key code after the translation of Enter, Backspace, Tab and (while the "arrow" toggle
// is on) the digits 2, 4, 6 and 8.
int32_t TranslateKey(const Player& p, int32_t code);

}  // namespace zavik
