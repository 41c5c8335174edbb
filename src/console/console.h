// The debug console's model: the eleven toggles and the log.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "console/debug_output.h"
#include "console/log.h"

namespace zavik {

class Archive;

enum Toggle : int {
  TEmu = 0, TReset = 1, TStep = 2, TApi = 3, TLog = 4, TCmp = 5,
  TSignal = 6, TArrow = 7, TIo = 8, TEipList = 9, TCls = 10,
};
inline constexpr int ToggleCount = 11;

// Captions of Check1(0..10).
inline constexpr std::array<const char*, ToggleCount> ToggleCaptions = {
    "emu", "reset", "step", "API", "LOG", "cmp", "signal", "arrow", "I/O", "EIP?", "cls"};

// Index of a toggle by caption, or -1.
int ToggleIndex(const std::string& caption);

struct Console {
  // Check1(i): written through Set so that the desktop's buttons follow.
  std::array<bool, ToggleCount> Check1{true, false, false, false, false, false,
                                       false, false, false, false, false};
  zavik::Log Log;
  std::string Caption = "Quenlo";
  // What a profile image writes to its debug output port (the Output pane).
  DebugOutput Output;

  // Sets the toggle's state as the bar shows it. "emu", "step" and "API" show the run
  // state, which run control alone sets (RunControl); the others are the console's options.
  void Set(int index, bool on) {
    if (Check1[index] == on) return;
    Check1[index] = on;
    if (index == TCmp && traceCompares) *traceCompares = on;
    if (onToggle) onToggle(index, on);
  }
  void SetCaption(std::string text) {
    Caption = std::move(text);
    if (onCaption) onCaption(Caption);
  }

  // The saved console: the toggles (each named by its caption) and the caption, as they
  // are; a loader puts them through run control and SetCaption. The log saves itself.
  void Serialize(Archive& ar);

  // Follows "cmp": the Cpu's comparison trace is armed while it is on.
  bool* traceCompares = nullptr;
  std::function<void(int, bool)> onToggle;
  std::function<void(const std::string&)> onCaption;
};

}  // namespace zavik
