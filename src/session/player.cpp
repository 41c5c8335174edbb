#include "session/player.h"

#include "debugger/breakpoints.h"
#include "debugger/symbols.h"
#include "display/input.h"
#include "services/timer.h"
#include "session/console_actions.h"
#include "session/debug_actions.h"
#include "session/input.h"
#include "session/load_input.h"
#include "session/player_handle.h"
#include "session/tick.h"
#include "shell/ending.h"
#include "shell/shell.h"

namespace zavik {

Player::Player(Host& h, std::string programPath, std::string commandLine)
    : PlayerParts(h), System(host_, cpu_, con_, svc_, disp_, sh_, dbg_, run_) {
  sh.ProgramPath = std::move(programPath);
  sh.CommandLine = std::move(commandLine);
  cpu.bus = &link_;
  cpu.hooks = &link_;
  con.traceCompares = &cpu.traceCompares;
  dbg.cpu = &cpu;
  beforeCommand = [this](uint32_t code, uint32_t entry) { ApiBreakCheck(*this, code, entry); };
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
  run.Ended();
  host.ProgramEnded(status, reason);
}

// The symbols of the image as chosen (a restored copy has none beside it), unless the
// host gave some. A symbol file that cannot be read leaves the table empty.
void Player::LoadSymbolsBeside() {
  if (sh.ImagePath.empty()) return;
  if (dbg.lines.Empty())
    if (const auto elf = ElfBeside(sh.ImagePath)) dbg.lines.Load(*elf);
  if (!dbg.symbols.Empty()) return;
  if (const auto file = SymbolFileBeside(sh.ImagePath)) dbg.symbols.Load(*file);
}

void Player::Start() {
  Enter([this] { Startup(*this); });
  LoadSymbolsBeside();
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

void Player::Apply(const InputEvent& e) {
  const int slot = e.slot;
  switch (e.kind) {
    case InputKind::Tick: Timer1(); break;
    case InputKind::ClockRefresh: Timer2(); break;
    case InputKind::KeyDown: Enter([&] { KeyDown(*this, slot, e.code); }); break;
    case InputKind::KeyPress: Enter([&] { KeyPress(*this, slot, static_cast<int16_t>(e.code)); }); break;
    case InputKind::KeyUp: Enter([&] { KeyUp(*this, slot, e.code); }); break;
    case InputKind::MouseDown: Enter([&] { MouseDown(*this, slot, e.x, e.y, e.code); }); break;
    case InputKind::MouseMove: Enter([&] { MouseMove(*this, slot, e.x, e.y, e.code); }); break;
    case InputKind::MouseUp: Enter([&] { MouseUp(*this, slot, e.x, e.y, e.code); }); break;
    case InputKind::Activate: Enter([&] { WindowActivated(*this, slot, e.on); }); break;
    case InputKind::Toggle: ToggleClicked(e.code, e.on); break;
    case InputKind::CloseConsole: CloseConsole(); break;
    case InputKind::Debug: Enter([&] { DebugAction(*this, e); }); break;
    case InputKind::LoadState:
      if (e.load && !Busy()) LoadStateInput(*this, *e.load);
      break;
    // The host paces its ticks; the run itself, which counts in ticks, is the same.
    case InputKind::Speed: break;
    // Read at the start of each tick: a change during a tick holds from the next one.
    case InputKind::Budget:
      if (!ended_ && e.code >= 1 && e.code <= MaxTickBudget) cpu.TickBudget = e.code;
      break;
  }
}

PlayerHandle::PlayerHandle(Host& host, std::string programPath, std::string commandLine)
    : player_(std::make_unique<Player>(host, std::move(programPath), std::move(commandLine))) {}
PlayerHandle::~PlayerHandle() = default;
void PlayerHandle::Start() { player_->Start(); }
void PlayerHandle::Enter(const std::function<void()>& action) { player_->Enter(action); }
System& PlayerHandle::Sys() { return *player_; }

}  // namespace zavik
