// The running system as its components reach one another: a reference to each component,
// which the composition root (session/player.h) owns and wires. A component takes a
// System& and uses the parts it includes the header of; it never sees the root, so it
// cannot start, tick or end the run. Run control (session/run_control.h) sits above the
// components: they ask the Cpu to stop (Cpu::RequestStop) instead.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "host/host.h"

namespace zavik {

struct Cpu;
struct Console;
struct Services;
struct Display;
struct Shell;
class Breakpoints;
class RunControl;
class InstructionObserver;
class InputWatcher;
struct InputEvent;

struct System {
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  Host& host;
  Cpu& cpu;
  Console& con;
  Services& svc;
  Display& disp;
  Shell& sh;
  Breakpoints& dbg;
  RunControl& run;

  // Sees each event from outside (session/input.h); not owned.
  InputWatcher* inputWatcher = nullptr;
  // Sees each instruction the tick runs, while set (see session/tick.h); not owned.
  InstructionObserver* observer = nullptr;

  bool Ended() const { return ended_; }
  // True while a host event runs (a tick, a dispatch, a modal box): a state may be taken or
  // put back only when this is false.
  bool Busy() const { return depth_ > 0; }
  int ExitStatus() const { return exitStatus_; }
  const std::string& EndReason() const { return endReason_; }

  // Before each command of a gate list runs, with its code and the offset of its entry:
  // the debugger's command breakpoints.
  std::function<void(uint32_t code, uint32_t entry)> beforeCommand;

  // Rethrows what a host event handled during a yield or a modal box asked for (an end,
  // a reset): the running tick unwinds at that point.
  void RaiseDeferred();
  // Keeps the first such request (Player::Enter).
  void Defer(std::exception_ptr e) {
    if (!deferred_) deferred_ = std::move(e);
  }
  void ForgetDeferred() { deferred_ = nullptr; }

 protected:
  System(Host& h, Cpu& c, Console& n, Services& s, Display& d, Shell& e, Breakpoints& b, RunControl& r)
      : host(h), cpu(c), con(n), svc(s), disp(d), sh(e), dbg(b), run(r) {}
  ~System() = default;

  // The composition root's entry for an event from outside (session/input.h).
  virtual void Apply(const InputEvent& e) = 0;

  int depth_ = 0;
  bool ended_ = false;
  int exitStatus_ = 0;
  std::string endReason_;

 private:
  friend void ApplyInput(System& p, const InputEvent& e);
  std::exception_ptr deferred_;
};

// Lets the host process pending events, then acts on what they asked for.
void Yield(System& p);
// A modal message box (events are processed while it is open).
bool MessageBox(System& p, const std::string& text, BoxIcon icon = BoxIcon::None,
                BoxButtons buttons = BoxButtons::Ok);

}  // namespace zavik
