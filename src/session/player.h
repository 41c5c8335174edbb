// The player: the one object that owns every component of a run. A test makes a fresh one.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "console/console.h"
#include "console/system.h"
#include "core/cpu.h"
#include "debugger/breakpoints.h"
#include "display/state.h"
#include "host/host.h"
#include "services/state.h"
#include "session/cpu_link.h"
#include "session/run_control.h"
#include "shell/state.h"

namespace zavik {

// The components that the player owns, built before the System that refers to them.
struct PlayerParts {
  explicit PlayerParts(Host& host) : host_(host) {}
  Host& host_;
  Cpu cpu_;
  Console con_;
  Services svc_;
  Display disp_;
  Shell sh_;
  Breakpoints dbg_;  // breakpoints and watchpoints, and the last hit
  RunControl run_{cpu_, con_, dbg_};
};

// The composition root: builds the components, wires the Cpu's bus and hooks and the
// debugger's command check, and is the host's entry into the run. The programs build it;
// hosts and the debugger front ends drive it through the one input entry (session/input.h)
// and run control, and read it as a System, as the components do.
class Player final : private PlayerParts, public System {
 public:
  Player(Host& host, std::string programPath, std::string commandLine);
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Host entries. Each runs inside Enter; none throws.
  void Start();                         // the console's Load event
  void Timer1();                        // the execution tick (20 ms)
  void Timer2();                        // the clock refresh (25 ms)
  void ToggleClicked(int index, bool on);  // a user's click on Check1(index)
  void CloseConsole();                  // the user closes the console
  // Runs a host event (key, mouse, activation) for the player.
  void Enter(const std::function<void()>& action);

 private:
  void Finish(int status, const std::string& reason);
  void LoadSymbolsBeside();
  void RunReset();

  void Apply(const InputEvent& e) override;

  CpuLink link_{*this};  // the Cpu's bus and hooks
};

}  // namespace zavik
