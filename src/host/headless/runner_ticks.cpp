/*
 * Gives the guest its time and scripted input, one tick after another. Prepare moves the virtual
 * clock on, sends the clock refreshes that are due and then the events of the coming tick; Run
 * runs that tick and counts it. GoTo sets the same counters, clock and file choices for another
 * tick, so that Prepare goes on from there.
 */
#include "host/headless/runner_ticks.h"

#include <iostream>

#include "console/console.h"
#include "console/system.h"
#include "display/state.h"
#include "host/headless/headless_host.h"
#include "session/input.h"

namespace zavik {

namespace {

// A slot given by the event is returned unchecked; ApplyEvent tests its range and window, and the
// -1 for no open window too.
int TargetSlot(const System& p, int slot) {
  if (slot >= 0) return slot;
  for (int i = 0; i < WindowSlots; ++i)
    if (p.disp.WindowTable[i].hwnd != 0) return i;
  return -1;
}

// Scripted input goes in through the one input entry, as a desktop's does.
void Input(System& p, InputKind kind, int slot, int code, double x = 0, double y = 0) {
  ApplyInput(p, {.kind = kind, .slot = slot, .code = code, .x = x, .y = y});
}

void ApplyKey(System& p, int slot, const KeyStroke& key) {
  Input(p, InputKind::KeyDown, slot, key.vk);
  // A key that types nothing has 0 here and sends only its down and up.
  if (key.typed) Input(p, InputKind::KeyPress, slot, key.typed);
  Input(p, InputKind::KeyUp, slot, key.vk);
}

void ApplyMouse(System& p, int slot, const ScriptEvent& e) {
  switch (e.verb) {
    case EventVerb::Down: Input(p, InputKind::MouseDown, slot, e.buttons, e.x, e.y); break;
    case EventVerb::Up: Input(p, InputKind::MouseUp, slot, e.buttons, e.x, e.y); break;
    case EventVerb::Move: Input(p, InputKind::MouseMove, slot, 0, e.x, e.y); break;
    case EventVerb::Click:
      Input(p, InputKind::MouseDown, slot, e.buttons, e.x, e.y);
      Input(p, InputKind::MouseUp, slot, e.buttons, e.x, e.y);
      break;
    default: break;
  }
}

void ApplyEvent(System& p, const ScriptEvent& e) {
  if (e.verb == EventVerb::Toggle) {
    // A toggle needs no window, so it is handled before the slot is looked for.
    ApplyInput(p, {.kind = InputKind::Toggle, .code = e.toggle, .on = !p.con.Check1[e.toggle]});
    return;
  }
  const int slot = TargetSlot(p, e.slot);
  if (slot < 0 || slot >= WindowSlots || p.disp.WindowTable[slot].hwnd == 0) {
    std::cerr << "zavik-run: event line " << e.line << ": no open window for the event\n";
    return;
  }
  if (e.verb == EventVerb::Key) {
    ApplyKey(p, slot, e.key);
  } else if (e.verb == EventVerb::Type) {
    for (const int16_t code : e.codes) Input(p, InputKind::KeyPress, slot, code);
  } else {
    ApplyMouse(p, slot, e);
  }
}

}  // namespace

bool ScriptedTicks::Prepare() {
  if (!choicesTaken_) {
    choices_ = host_.choices;
    choicesTaken_ = true;
  }
  choicesLeft_[ticks_] = host_.choices.size();
  clock_.elapsedMs += 20;
  // Ticks last 20 ms and refreshes come every 25: with one due at 25, the ticks ending at 20, 40
  // and 60 ms send none, one and one. Each refresh sees its own due time.
  while (clock_.nextRefreshMs <= clock_.elapsedMs) {
    host_.virtualSeconds = clock_.start + static_cast<double>(clock_.nextRefreshMs) / 1000.0;
    clock_.nextRefreshMs += 25;
    ApplyInput(p_, {.kind = InputKind::ClockRefresh});
  }
  host_.virtualSeconds = clock_.Now();
  // The scan stops at the first later event, so the events must be in tick order. An event may end
  // the program, hence the test before each one.
  while (nextEvent_ < events_.size() && events_[nextEvent_].tick <= ticks_ && !p_.Ended())
    ApplyEvent(p_, events_[nextEvent_++]);
  return !p_.Ended();
}

void ScriptedTicks::Run() {
  ApplyInput(p_, {.kind = InputKind::Tick});
  ++ticks_;
}

void ScriptedTicks::GoTo(long ticks, const HostClock& clock) {
  ticks_ = ticks;
  // Events before the target tick count as done; those of the tick itself are left for Prepare.
  nextEvent_ = 0;
  while (nextEvent_ < events_.size() && events_[nextEvent_].tick < ticks) ++nextEvent_;
  clock_.GoOnFrom(clock);
  host_.virtualSeconds = clock_.Now();
  // Restores the unused tail: with three choices and one left at that tick, the last one comes
  // back.
  if (const auto left = choicesLeft_.find(ticks); left != choicesLeft_.end() && left->second <= choices_.size())
    host_.choices.assign(choices_.end() - static_cast<std::ptrdiff_t>(left->second), choices_.end());
}

}  // namespace zavik
