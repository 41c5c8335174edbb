// zavik-run --gdb PORT: the guest under gdb. zavik-run listens on 127.0.0.1:PORT, runs to
// where --stop-at-tick or --stop-at-instr say (else stands before the first instruction),
// and waits for gdb there. Between gdb's packets the guest runs tick by tick through run
// control, so that the console's toggles, the breakpoints and gdb agree; a ^C pauses it
// between two ticks. A detached gdb leaves the guest running, and a new one may attach.
//
// Going back (bs, bc) loads the last of the session's states at or before the target
// instant and runs forward to it (session/time_travel.h): a reverse step costs at most the
// state spacing's ticks of running. Running forward after going back runs live from there.
#pragma once

#include <cstdint>
#include <string>

#include "debugger/breakpoints.h"
#include "debugger/gdb_stub.h"
#include "debugger/gdb_target.h"
#include "host/headless/runner_options.h"
#include "host/headless/runner_signals.h"
#include "host/headless/runner_ticks.h"
#include "session/time_travel.h"
#include "shell/gdb_socket.h"

namespace zavik {

struct System;

class GdbSession final : private gdb::Control {
 public:
  GdbSession(System& p, TickSource& ticks, const RunOptions& o, StopSignals& signals);
  ~GdbSession() = default;
  GdbSession(const GdbSession&) = delete;
  GdbSession& operator=(const GdbSession&) = delete;

  // Opens the port; "" or what went wrong.
  std::string Listen();
  // The session: returns when the run is to end (the program ended and gdb went, a kill,
  // the tick limit, a termination signal).
  void Run();
  // The run ended by gdb's kill.
  bool Killed() const { return killed_; }

  // The instructions run since the session began.
  uint64_t Total() const { return past_.Total(); }

 private:
  bool Monitor(std::string_view command, std::string& output) override;
  bool Reversible() const override { return ticks_.CanGoBack(); }

  // Serves gdb while the guest stands; false when the run is to end.
  bool Serve();
  // Runs one tick with the bookkeeping of the timeline; false when the run is to end.
  bool Tick(uint64_t stopAt = TimeTravel::NoStop);
  // The stop the guest is at, for gdb.
  gdb::Stop StopNow();
  void Resume(gdb::Resume r);
  void Send(std::string_view bytes);
  void WaitForClient();
  // A client has come: a fresh conversation, the stop it finds.
  void Attached();

  System& p_;
  TickSource& ticks_;
  const RunOptions& o_;
  StopSignals& signals_;
  GdbSocket socket_;
  gdb::Target target_;
  gdb::Stub stub_;
  TimeTravel past_;
  uint64_t seenHits_ = 0;
  bool running_ = false;
  bool killed_ = false;
  bool interrupted_ = false;
};

// Runs the player under gdb on the options' image (the caller has started it); returns
// the exit status as RunPlayer does.
int RunGdbSession(System& p, TickSource& ticks, const RunOptions& o, StopSignals& signals, bool& killed);

}  // namespace zavik
