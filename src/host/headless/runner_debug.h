// zavik-run's debugger: the symbols, the breakpoints of --break, --break-api and --watch,
// the trace of --trace and the prompt of --debug, around the tick loop.
//
// Without --debug the first hit ends the run: "break: <kind> at <address> <symbol+offset>"
// on stderr (a watch adds the bytes written, an api hit the command), the outputs are
// written as the player stands at the hit, and the status is 4. With --debug the prompt
// comes before the first tick and at every stop (a hit, a step done, any other pause).
#pragma once

#include <memory>
#include <string>

#include "host/headless/debug_prompt.h"
#include "host/headless/runner_options.h"
#include "host/headless/runner_trace.h"
#include "session/tick.h"

namespace zavik {

struct System;

class DebugSession : public InstructionObserver {
 public:
  DebugSession() = default;
  ~DebugSession() override;
  DebugSession(const DebugSession&) = delete;
  DebugSession& operator=(const DebugSession&) = delete;

  // After the start: symbols, breakpoints and trace as the options say; "" or what is
  // wrong (bad usage).
  std::string Prepare(System& p, const RunOptions& o);
  // Before the first tick: the prompt with --debug. False when the run is to end.
  bool Begin(System& p);
  void BeforeTick(long tick);
  // After a tick: true when the run is to end now.
  bool AfterTick(System& p);
  // The run ended at a breakpoint or at the prompt's quit: status 4.
  bool Stopped() const { return stopped_; }

  void Before(const System& p) override;
  void After(const System& p) override;

 private:
  // Reports a new hit; true when there was one.
  bool ReportHit(const System& p);
  // Asks the prompt and sets the player going as it says; false for quit.
  bool Prompt(System& p);
  void Observe(System& p);

  System* player_ = nullptr;
  std::unique_ptr<InstructionTrace> trace_;
  std::unique_ptr<DebugPrompt> prompt_;
  uint64_t seenHits_ = 0;
  bool stopped_ = false;
};

}  // namespace zavik
