// zavik-run: the player without a desktop. Deterministic virtual time (20 ms a tick, the
// clock refreshed every 25 ms), scripted input, and PNG, log, state and memory output.
// The command line is parsed in runner_options, the events file in runner_events, the
// outputs are opened and written by runner_outputs; this is the run itself.
#pragma once

#include <vector>

#include "host/headless/runner_events.h"
#include "host/headless/runner_options.h"
#include "host/headless/runner_outputs.h"

namespace zavik {

// Exit statuses of zavik-run.
inline constexpr int ExitOrderly = 0;
inline constexpr int ExitEndedAtOnce = 1;
inline constexpr int ExitBadUsage = 2;
inline constexpr int ExitTickLimit = 3;
inline constexpr int ExitBreakpoint = 4;  // stopped at a breakpoint, or by the debugger's quit
inline constexpr int ExitReplayDiverged = 5;
inline constexpr int ExitSignalled = 6;  // ended by SIGTERM, SIGINT or SIGHUP between two ticks
// The replay of a recording that was cut off found the run the recorded one up to the
// recording's last whole tick; nothing after it was compared.
inline constexpr int ExitReplayCut = 7;

// Runs the player on the options' image, giving each event before its tick; writes the
// outputs at the end, also when a termination signal ends the run. Returns the exit
// status: ExitOrderly, ExitEndedAtOnce, ExitTickLimit, ExitBreakpoint, ExitSignalled, or
// ExitBadUsage when an output could not be written.
int RunPlayer(const RunOptions& options, const std::vector<ScriptEvent>& events, const Outputs& outputs);

// main() of zavik-run: options, events file and outputs are checked before the first tick
// (bad usage: status 2, the message and the usage on stderr), then the run.
int RunHeadless(int argc, char** argv);

}  // namespace zavik
