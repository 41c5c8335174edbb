// The debugger's requests as events of the one input entry (InputKind::Debug): every front
// end (the desktop's panel and menus, a replay) asks for continue, the steps, a run to an
// address, a tick's advance and the breakpoints' changes through them, so that a recording
// sees each at the point of the run where it came.
#pragma once

namespace zavik {

struct System;
struct InputEvent;

// Carries out a Debug event on run control and the breakpoints.
void DebugAction(System& p, const InputEvent& e);

}  // namespace zavik
