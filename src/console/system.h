// The running system as its components reach one another: a reference to each component,
// which the composition root (session/player.h) owns and wires. A component takes a
// System& and uses the parts it includes the header of; it never sees the root, so it
// cannot start, tick or end the run. Run control (session/run_control.h) sits above the
// components: they ask the Cpu to stop (Cpu::RequestStop) instead.
#pragma once

#include <exception>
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

struct System {
  System(Host& h, Cpu& c, Console& n, Services& s, Display& d, Shell& e, Breakpoints& b, RunControl& r)
      : host(h), cpu(c), con(n), svc(s), disp(d), sh(e), dbg(b), run(r) {}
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

  // Rethrows what a host event handled during a yield or a modal box asked for (an end,
  // a reset): the running tick unwinds at that point.
  void RaiseDeferred();
  // Keeps the first such request (Player::Enter).
  void Defer(std::exception_ptr e) {
    if (!deferred_) deferred_ = std::move(e);
  }
  void ForgetDeferred() { deferred_ = nullptr; }

 private:
  std::exception_ptr deferred_;
};

// Lets the host process pending events, then acts on what they asked for.
void Yield(System& p);
// A modal message box (events are processed while it is open).
bool MessageBox(System& p, const std::string& text, BoxIcon icon = BoxIcon::None,
                BoxButtons buttons = BoxButtons::Ok);

}  // namespace zavik
