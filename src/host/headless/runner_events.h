// zavik-run's scripted input: an events file's lines, "<tick> <verb> <args> [@slot]",
// parsed into events that need no further checks when they are given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "display/keyboard.h"
#include "host/headless/parsed.h"

namespace zavik {

enum class EventVerb { Key, Type, Down, Up, Move, Click, Toggle };

// The largest tick an event may name, and the range of event coordinates.
inline constexpr int64_t MaxEventTick = INT32_MAX;
inline constexpr int64_t MinEventCoordinate = INT32_MIN;
inline constexpr int64_t MaxEventCoordinate = INT32_MAX;

struct ScriptEvent {
  int64_t tick = 0;        // given before this tick runs
  EventVerb verb = EventVerb::Key;
  KeyStroke key;           // Key
  std::string text;        // Type: the UTF-8 text as written after the verb
  std::vector<int16_t> codes;  // Type: its characters' CP932 codes, one key press each
  int32_t x = 0, y = 0;    // Down, Up, Move, Click: surface pixels of the window
  int buttons = 0;         // Down, Up, Click: a MouseButton mask (left unless named)
  int toggle = -1;         // Toggle: the toggle's index
  int slot = -1;           // "@slot", or -1 for the lowest open slot
  int line = 0;            // the line of the events file
};

// Parses an events file's text: blank lines and lines starting with '#' are skipped, CR LF
// line ends are accepted. A text to type must be UTF-8 of characters CP932 has codes for. The events come back ordered by tick (lines of one tick in file
// order). An error names the line: "events line 3: unknown verb jump".
Parsed<std::vector<ScriptEvent>> ParseEvents(std::string_view text);

}  // namespace zavik
