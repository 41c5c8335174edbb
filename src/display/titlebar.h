// The title-bar actions of an application window: dragging it, its close button, and the
// middle click that shows or hides the console. X and Y are surface pixels.
#pragma once

namespace zavik {

struct System;
struct WindowSlot;

// Left button down: arms a drag on the bar, or the close button.
void TitleBarPress(System& p, WindowSlot& slot, double x, double y);
// Pointer move: moves the window while a drag is armed.
void TitleBarDrag(System& p, WindowSlot& slot, double x, double y);
// Left button up: a release on the armed close button shuts the program down.
void TitleBarRelease(System& p, WindowSlot& slot, double x, double y);
// Middle button down on the title bar: shows or hides the console.
void ConsoleToggle(System& p, double y);

}  // namespace zavik
