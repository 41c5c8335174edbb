/*
 * Carries events into the player and turns them into the words of a recording line and back. One
 * table gives each event kind its word and the shape of its operands, and both the writer and the
 * parser work from it, so the two directions agree. Debugger requests have a second table of the
 * same sort, read after the word debug. SendInput puts the watcher's two calls around the run of
 * an event, while ApplyInput runs the event bare.
 */
#include "session/input.h"

#include <cstdio>
#include <map>
#include <sstream>

#include "console/console.h"
#include "console/system.h"
#include "debugger/breakpoints.h"
#include "display/state.h"
#include "session/budget.h"
#include "session/record.h"

namespace zavik {

namespace {

// One row of the event table. The shape picks the operands in both InputWords and ParseInputWords,
// so a new shape needs a case in each of the two switches.
struct Verb {
  InputKind kind;
  const char* word;
  enum Shape { None, SlotCode, SlotPoint, SlotOn, CodeOn, DebugWords, Path, Factor, Budget } shape;
};

// Tick must stay the first row: VerbOf falls back to it for a kind that has no row.
constexpr Verb Verbs[] = {
    {InputKind::Tick, "tick", Verb::None},
    {InputKind::ClockRefresh, "refresh", Verb::None},
    {InputKind::KeyDown, "key-down", Verb::SlotCode},
    {InputKind::KeyPress, "key-press", Verb::SlotCode},
    {InputKind::KeyUp, "key-up", Verb::SlotCode},
    {InputKind::MouseDown, "mouse-down", Verb::SlotPoint},
    {InputKind::MouseMove, "mouse-move", Verb::SlotPoint},
    {InputKind::MouseUp, "mouse-up", Verb::SlotPoint},
    {InputKind::Activate, "activate", Verb::SlotOn},
    {InputKind::Toggle, "toggle", Verb::CodeOn},
    {InputKind::CloseConsole, "close", Verb::None},
    {InputKind::Debug, "debug", Verb::DebugWords},
    {InputKind::LoadState, "load-state", Verb::Path},
    {InputKind::Speed, "speed", Verb::Factor},
    {InputKind::Budget, "budget", Verb::Budget},
};

// The debugger's requests as words, and what follows each: nothing, a code address, a
// breakpoint (kind, address, length), an id, an id and on/off.
struct DebugWord {
  // Stored in the event as a plain int (InputEvent::code), which is why DebugWordOf compares ints.
  DebugVerb verb;
  const char* word;
  enum Operands { Nothing, Address, Break, Id, IdOn } operands;
};

constexpr DebugWord DebugWords[] = {
    {DebugVerb::Continue, "continue", DebugWord::Nothing},
    {DebugVerb::Pause, "pause", DebugWord::Nothing},
    {DebugVerb::StepInto, "step-into", DebugWord::Nothing},
    {DebugVerb::StepOver, "step-over", DebugWord::Nothing},
    {DebugVerb::RunTo, "run-to", DebugWord::Address},
    {DebugVerb::Advance, "advance", DebugWord::Nothing},
    {DebugVerb::BreakAdd, "break-add", DebugWord::Break},
    {DebugVerb::BreakRemove, "break-remove", DebugWord::Id},
    {DebugVerb::BreakEnable, "break-enable", DebugWord::IdOn},
    {DebugVerb::BreakClear, "break-clear", DebugWord::Nothing},
};

// Null when the code matches no verb; DebugText then adds nothing after the word debug.
const DebugWord* DebugWordOf(int code) {
  for (const DebugWord& d : DebugWords)
    if (static_cast<int>(d.verb) == code) return &d;
  return nullptr;
}

// The kinds that a break-add line can be read back with. A kind that is not listed here would be
// written by DebugText but refused by ParseDebug.
constexpr BreakKind BreakKinds[] = {BreakKind::Code, BreakKind::Api, BreakKind::Watch};

// Lower-case digits without prefix or padding, so 255 gives "ff". A 32-bit value takes at most
// eight digits, the longest word ParseHex accepts.
std::string HexWord(uint32_t v) {
  char buf[12];
  std::snprintf(buf, sizeof buf, "%x", v);
  return buf;
}

// The text starts with a space because it is appended to the word debug: a run to 0x401000 becomes
// " run-to 401000".
std::string DebugText(const InputEvent& e) {
  const DebugWord* d = DebugWordOf(e.code);
  if (!d) return "";
  std::string out = std::string(" ") + d->word;
  switch (d->operands) {
    case DebugWord::Nothing: break;
    case DebugWord::Address: out += " " + HexWord(e.address); break;
    case DebugWord::Break:
      out += std::string(" ") + BreakKindName(static_cast<BreakKind>(e.detail)) + " " + HexWord(e.address) + " " +
             std::to_string(e.length);
      break;
    case DebugWord::Id: out += " " + std::to_string(e.detail); break;
    case DebugWord::IdOn: out += " " + std::to_string(e.detail) + (e.on ? " 1" : " 0"); break;
  }
  return out;
}

// The limit of eight characters keeps the number within 32 bits, so the cast below loses nothing
// where unsigned long is wider. A word with a tail, such as "12g", is refused, and v is then left
// as it was.
bool ParseHex(const std::string& word, uint32_t& v) {
  if (word.empty() || word.size() > 8) return false;
  char* end = nullptr;
  const unsigned long n = std::strtoul(word.c_str(), &end, 16);
  if (end != word.c_str() + word.size()) return false;
  v = static_cast<uint32_t>(n);
  return true;
}

// Reads what follows the word debug into an event that ParseInputWords has just reset, so a field
// the request does not use keeps its default.
bool ParseDebug(std::istringstream& in, InputEvent& e) {
  std::string word;
  in >> word;
  const DebugWord* d = nullptr;
  for (const DebugWord& candidate : DebugWords)
    if (word == candidate.word) d = &candidate;
  if (!d) return false;
  e.code = static_cast<int>(d->verb);
  std::string address, kind;
  int on = 0;
  switch (d->operands) {
    case DebugWord::Nothing: return true;
    case DebugWord::Address: return static_cast<bool>(in >> address) && ParseHex(address, e.address);
    case DebugWord::Break: {
      // The address is hexadecimal but the length is decimal, as DebugText writes them: "401000
      // 10" means ten bytes.
      if (!(in >> kind >> address >> e.length) || !ParseHex(address, e.address)) return false;
      for (BreakKind k : BreakKinds)
        if (kind == BreakKindName(k)) {
          e.detail = static_cast<int>(k);
          return e.length >= 1;
        }
      return false;
    }
    // Ids of zero or below are refused here and for break-enable.
    case DebugWord::Id: return static_cast<bool>(in >> e.detail) && e.detail > 0;
    case DebugWord::IdOn:
      if (!(in >> e.detail >> on) || e.detail <= 0) return false;
      e.on = on != 0;
      return true;
  }
  return false;
}

const Verb& VerbOf(InputKind kind) {
  for (const Verb& v : Verbs)
    if (v.kind == kind) return v;
  return Verbs[0];
}

// Coordinates exactly, as C's hexadecimal floating-point form.
std::string Exact(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%a", v);
  return buf;
}

}  // namespace

void ApplyInput(System& p, const InputEvent& e) { p.Apply(e); }

void SendInput(System& p, const InputEvent& e) {
  // Only a tick is dropped while the player is busy. Other events can come during a yield or an
  // open box, and they are run and told to the watcher.
  if (e.kind == InputKind::Tick && (p.Busy() || p.Ended())) return;
  if (p.Ended()) return;
  if (p.inputWatcher) p.inputWatcher->InputArrives(e);
  ApplyInput(p, e);
  // The watcher is looked up again, since the event may have changed it while it ran.
  if (p.inputWatcher) p.inputWatcher->InputHandled(e);
}

std::string InputWords(const InputEvent& e) {
  const Verb& v = VerbOf(e.kind);
  std::string out = v.word;
  switch (v.shape) {
    case Verb::None: break;
    case Verb::SlotCode: out += " " + std::to_string(e.slot) + " " + std::to_string(e.code); break;
    case Verb::SlotPoint:
      out += " " + std::to_string(e.slot) + " " + Exact(e.x) + " " + Exact(e.y) + " " + std::to_string(e.code);
      break;
    case Verb::SlotOn: out += " " + std::to_string(e.slot) + (e.on ? " 1" : " 0"); break;
    case Verb::CodeOn: out += " " + std::to_string(e.code) + (e.on ? " 1" : " 0"); break;
    case Verb::DebugWords: out += DebugText(e); break;
    // Only the path is written, never the state's bytes, and it is escaped so that a path with
    // spaces stays one word.
    case Verb::Path: out += " " + EscapeWord(e.load ? e.load->path : std::string()); break;
    case Verb::Factor: out += " " + Exact(e.x); break;
    case Verb::Budget: out += " " + BudgetText(e.code); break;
  }
  return out;
}

bool ParseInputWords(const std::string& verb, const std::string& args, InputEvent& e) {
  for (const Verb& v : Verbs) {
    if (verb != v.word) continue;
    // Clears what an earlier event left in e. An unknown verb never gets this far and leaves e
    // untouched.
    e = InputEvent{};
    e.kind = v.kind;
    std::istringstream in(args);
    std::string x, y;
    int on = 0;
    switch (v.shape) {
      case Verb::DebugWords: return ParseDebug(in, e);
      case Verb::Path:
        in >> x;
        if (x.empty()) return false;
        e.load = std::make_shared<StateLoad>();
        e.load->path = UnescapeWord(x);
        return true;
      case Verb::Factor: {
        in >> x;
        char* end = nullptr;
        e.x = std::strtod(x.c_str(), &end);
        // The whole word must be a number from 0 to 1024. NaN fails both comparisons, so it is
        // refused as well.
        return !x.empty() && end == x.c_str() + x.size() && e.x >= 0 && e.x <= 1024;
      }
      case Verb::Budget: {
        const std::optional<int> budget = ParseBudget(args);
        e.code = budget.value_or(0);
        return budget.has_value();
      }
      case Verb::None: break;
      case Verb::SlotCode: in >> e.slot >> e.code; break;
      case Verb::SlotPoint:
        in >> e.slot >> x >> y >> e.code;
        // Coordinates are taken as words and converted by strtod, because stream extraction of a
        // double cannot be relied on to read the hexadecimal form that Exact writes.
        e.x = std::strtod(x.c_str(), nullptr);
        e.y = std::strtod(y.c_str(), nullptr);
        break;
      case Verb::SlotOn: in >> e.slot >> on; break;
      case Verb::CodeOn: in >> e.code >> on; break;
    }
    e.on = on != 0;
    // A missing operand sets the stream's fail bit, so "key-down 0" is refused here.
    if (v.shape != Verb::None && in.fail()) return false;
    // Shapes without a slot keep slot 0 from the reset and pass this test.
    if (e.slot < 0 || e.slot >= WindowSlots) return false;
    if (e.kind == InputKind::Toggle && (e.code < 0 || e.code >= ToggleCount)) return false;
    return true;
  }
  return false;
}

}  // namespace zavik
