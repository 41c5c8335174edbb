#include "player.h"

#include "console/actions.h"
#include "services/timer.h"
#include "shell/ending.h"
#include "shell/shell.h"
#include "tick.h"

namespace zavik {

Player::Player(Host& h, std::string programPath, std::string commandLine)
    : PlayerParts(h), System(host_, cpu_, con_, svc_, disp_, sh_, dbg_, run_) {
  sh.ProgramPath = std::move(programPath);
  sh.CommandLine = std::move(commandLine);
  cpu.bus = &link_;
  cpu.hooks = &link_;
  con.traceCompares = &cpu.traceCompares;
  dbg.cpu = &cpu;
}

void Player::Enter(const std::function<void()>& action) {
  if (ended_) return;
  if (depth_ > 0) {
    // A host event handled during a yield or a modal box: an end or a reset it asks for
    // unwinds the running tick at that yield.
    try {
      action();
    } catch (...) {
      Defer(std::current_exception());
    }
    return;
  }
  ++depth_;
  bool reset = false;
  try {
    action();
  } catch (const ResetRequest&) {
    reset = true;
  } catch (const OrderlyEnd&) {
    Finish(0, "");
  } catch (const ImmediateEnd& e) {
    Finish(1, e.reason);
  }
  ForgetDeferred();
  --depth_;
  if (reset && !ended_) Enter([this] { RunReset(); });
}

void Player::Finish(int status, const std::string& reason) {
  if (ended_) return;
  ended_ = true;
  exitStatus_ = status;
  endReason_ = reason;
  host.ProgramEnded(status, reason);
}

void Player::Start() {
  Enter([this] { Startup(*this); });
}

void Player::Timer1() {
  // The tick never starts inside a running tick or dispatch.
  if (depth_ > 0) return;
  Enter([this] { RunTick(*this); });
}

void Player::Timer2() {
  if (ended_) return;
  ClockRefresh(*this);
}

void Player::ToggleClicked(int index, bool on) {
  Enter([this, index, on] { ToggleAction(*this, index, on); });
}

void Player::CloseConsole() {
  Enter([this] { UnloadConsole(*this); });
}

void Player::RunReset() { ResetAction(*this); }

}  // namespace zavik
