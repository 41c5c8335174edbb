// The click actions of the console's toggles.
#pragma once

namespace zavik {

struct System;

// A user's click that left Check1(index) in state `on`.
void ToggleAction(System& p, int index, bool on);
// "reset": closes the application windows, reloads the image, switches "emu" on.
void ResetAction(System& p);

}  // namespace zavik
