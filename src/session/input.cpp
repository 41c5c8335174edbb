#include "session/input.h"

#include <cstdio>
#include <map>
#include <sstream>

#include "console/console.h"
#include "console/system.h"
#include "display/state.h"

namespace zavik {

namespace {

struct Verb {
  InputKind kind;
  const char* word;
  enum Shape { None, SlotCode, SlotPoint, SlotOn, CodeOn } shape;
};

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
};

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
  if (e.kind == InputKind::Tick && (p.Busy() || p.Ended())) return;
  if (p.Ended()) return;
  if (p.inputWatcher) p.inputWatcher->InputArrives(e);
  ApplyInput(p, e);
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
  }
  return out;
}

bool ParseInputWords(const std::string& verb, const std::string& args, InputEvent& e) {
  for (const Verb& v : Verbs) {
    if (verb != v.word) continue;
    e = InputEvent{};
    e.kind = v.kind;
    std::istringstream in(args);
    std::string x, y;
    int on = 0;
    switch (v.shape) {
      case Verb::None: break;
      case Verb::SlotCode: in >> e.slot >> e.code; break;
      case Verb::SlotPoint:
        in >> e.slot >> x >> y >> e.code;
        e.x = std::strtod(x.c_str(), nullptr);
        e.y = std::strtod(y.c_str(), nullptr);
        break;
      case Verb::SlotOn: in >> e.slot >> on; break;
      case Verb::CodeOn: in >> e.code >> on; break;
    }
    e.on = on != 0;
    if (v.shape != Verb::None && in.fail()) return false;
    if (e.slot < 0 || e.slot >= WindowSlots) return false;
    if (e.kind == InputKind::Toggle && (e.code < 0 || e.code >= ToggleCount)) return false;
    return true;
  }
  return false;
}

}  // namespace zavik
