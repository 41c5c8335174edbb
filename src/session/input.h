// Everything from outside that reaches the player as an event: ticks, clock refreshes,
// keys, the mouse, window activation, console toggles, the console's close, the debugger's
// requests (continue, steps, breakpoints set and cleared), a state loaded (a file, a quick
// slot, a rewind), a change of speed and one of the tick budget. The hosts
// hand each one to SendInput, so that a recording sees it at the point of the run where it
// arrived and a replay can hand the same event in at the same point.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zavik {

struct System;

enum class InputKind {
  Tick,          // Timer1
  ClockRefresh,  // Timer2
  KeyDown,       // slot, code = virtual key
  KeyPress,      // slot, code = CP932 code (signed 16 bits)
  KeyUp,         // slot, code = virtual key
  MouseDown,     // slot, x, y, code = buttons
  MouseMove,
  MouseUp,
  Activate,      // slot, on
  Toggle,        // code = toggle index, on
  CloseConsole,
  Debug,         // code = DebugVerb; address, length, detail as the verb says
  LoadState,     // load = the state
  Speed,         // x = the factor of the host's pace (0: unlimited); the run does not change
  Budget,        // code = the instructions a tick runs at most (session/budget.h)
};

// What a Debug event asks of run control and the breakpoints.
enum class DebugVerb {
  Continue,     // step mode off, run on (past a breakpoint it stands on)
  Pause,        // pause (the user's)
  StepInto,     // step mode on, run on: one instruction, then a pause
  StepOver,     // step mode off, a near call runs until it returns
  RunTo,        // address = the code address to run to
  Advance,      // run on for one whole tick, then pause again
  BreakAdd,     // detail = BreakKind, address, length (a watch's); the same one is switched on
  BreakRemove,  // detail = the breakpoint's id
  BreakEnable,  // detail = the breakpoint's id, on
  BreakClear,   // every breakpoint
};

// A state to load, and what came of it (filled in when the event has run). A host gives the
// state's bytes; a recording keeps them in a file of its own, and a replay names that file.
struct StateLoad {
  std::vector<uint8_t> bytes;  // empty: read from `path`
  std::string path;
  bool loaded = false;
  std::string error;               // why it was not loaded
  double timeOfDay = 0;            // the state's host clock
  std::vector<std::string> notes;  // module files that have gone or changed
};

struct InputEvent {
  InputKind kind = InputKind::Tick;
  int slot = 0;
  int code = 0;
  double x = 0;
  double y = 0;
  bool on = false;
  uint32_t address = 0;
  uint32_t length = 0;
  int detail = 0;
  std::shared_ptr<StateLoad> load = nullptr;
};

// Sees each event that SendInput hands the player, before and after it runs (a recording
// writes it down there). Set as System::inputWatcher.
class InputWatcher {
 public:
  virtual void InputArrives(const InputEvent& e) = 0;
  virtual void InputHandled(const InputEvent& e) = 0;

 protected:
  ~InputWatcher() = default;
};

// Hands the event to the player: tells the host (a recording writes it down), runs it, and
// tells the host again when it has run. A tick while the player is busy or has ended does
// not run and is not told, as Timer1 itself would skip it.
void SendInput(System& p, const InputEvent& e);
// Runs the event, without telling the host (a replay feeds recorded events this way).
void ApplyInput(System& p, const InputEvent& e);

// The event as the words of a recording line ("key-down 0 37"), and back. Parse returns
// false for words that name no event.
std::string InputWords(const InputEvent& e);
bool ParseInputWords(const std::string& verb, const std::string& args, InputEvent& e);

}  // namespace zavik
