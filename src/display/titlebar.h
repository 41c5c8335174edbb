// The title-bar actions of an application window: dragging it, its close button, and the
// middle click that shows or hides the console. X and Y are surface pixels.
#pragma once

namespace zavik {

struct Player;
struct WindowSlot;

// Left button down: arms a drag on the bar, or the close button.
void TitleBarPress(Player& p, WindowSlot& slot, double x, double y);
// Pointer move: moves the window while a drag is armed.
void TitleBarDrag(Player& p, WindowSlot& slot, double x, double y);
// Left button up: a release on the armed close button shuts the program down.
void TitleBarRelease(Player& p, WindowSlot& slot, double x, double y);
// Middle button down on the title bar: shows or hides the console.
void ConsoleToggle(Player& p, double y);

}  // namespace zavik
