// Everything from outside that reaches the player as an event: ticks, clock refreshes,
// keys, the mouse, window activation, console toggles and the console's close. The hosts
// hand each one to SendInput, so that a recording sees it at the point of the run where it
// arrived and a replay can hand the same event in at the same point.
#pragma once

#include <cstdint>
#include <string>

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
};

struct InputEvent {
  InputKind kind = InputKind::Tick;
  int slot = 0;
  int code = 0;
  double x = 0;
  double y = 0;
  bool on = false;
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
