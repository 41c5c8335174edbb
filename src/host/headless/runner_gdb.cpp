#include "host/headless/runner_gdb.h"

#include <algorithm>
#include <iostream>
#include <sstream>

#include "console/console.h"
#include "console/system.h"
#include "core/cpu.h"
#include "debugger/breakpoints.h"
#include "host/headless/runner.h"
#include "session/budget.h"
#include "session/run_control.h"
#include "session/snapshot.h"

namespace zavik {

namespace {

// How long a wait for gdb's bytes lasts before the termination signals are looked at.
constexpr int SignalLookMs = 200;

std::vector<std::string> Words(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

const char* const MonitorHelp =
    "monitor commands:\n"
    "  ticks                 the ticks and instructions run\n"
    "  instructions          the instructions run since the image was loaded (64-bit) and the count\n"
    "  log [N]               the newest N lines of the console log (default 20)\n"
    "  toggle CAPTION [on|off]  a console toggle (emu, step, API, LOG, cmp, ...)\n"
    "  save-state FILE       the whole run into a state file\n"
    "  load-state FILE       a state file of this image\n";

}  // namespace

GdbSession::GdbSession(System& p, TickSource& ticks, const RunOptions& o, StopSignals& signals)
    : p_(p), ticks_(ticks), o_(o), signals_(signals), target_(p, *this),
      stub_(target_, [this](std::string_view bytes) { Send(bytes); }), past_(p, ticks) {}

std::string GdbSession::Listen() {
  std::string error;
  if (!socket_.Listen(o_.gdbPort, error)) return error;
  return "";
}

void GdbSession::Send(std::string_view bytes) { socket_.Write(bytes); }

bool GdbSession::Tick(uint64_t stopAt) { return past_.Tick(stopAt); }

gdb::Stop GdbSession::StopNow() { return gdb::StopOf(p_, target_, seenHits_, interrupted_); }

void GdbSession::Resume(gdb::Resume r) {
  switch (r) {
    case gdb::Resume::None: return;
    case gdb::Resume::Continue:
    case gdb::Resume::Detach:
      p_.dbg.RemoveOneShots();
      p_.run.SetStepMode(false);
      p_.run.Continue();
      running_ = true;
      if (r == gdb::Resume::Detach) socket_.Hangup();
      return;
    case gdb::Resume::Step:
      p_.dbg.RemoveOneShots();
      p_.run.StepInstruction();
      running_ = true;
      return;
    case gdb::Resume::Kill:
      killed_ = true;
      socket_.Hangup();
      return;
    case gdb::Resume::ReverseStep:
      if (past_.Total() == 0 || !past_.GoBackTo(past_.Total() - 1)) {
        stub_.SendStop(gdb::Stop::Of(gdb::Stop::HistoryBegin));
        return;
      }
      seenHits_ = p_.dbg.HitSerial();
      stub_.SendStop(gdb::Stop::Signalled(5));
      return;
    case gdb::Resume::ReverseContinue: {
      const gdb::Stop stop = past_.ReverseContinue(target_);
      seenHits_ = p_.dbg.HitSerial();
      stub_.SendStop(stop);
      return;
    }
  }
}

bool GdbSession::Serve() {
  while (!killed_) {
    if (signals_.Received()) return false;
    if (!socket_.Connected()) {
      if (p_.Ended() || ticks_.Exhausted()) return false;
      // gdb went without a detach: the guest goes on, as after one.
      Resume(gdb::Resume::Detach);
      return true;
    }
    std::string bytes;
    if (!socket_.Read(bytes, SignalLookMs)) continue;
    if (bytes.empty()) continue;
    stub_.Feed(bytes);
    stub_.TakeInterrupt();  // the guest stands already
    for (gdb::Resume r = stub_.TakeResume(); r != gdb::Resume::None; r = stub_.TakeResume()) {
      if (p_.Ended() && r != gdb::Resume::Kill && r != gdb::Resume::Detach) {
        stub_.SendStop(StopNow());
        continue;
      }
      Resume(r);
      if (killed_) return false;
      if (running_) return true;
    }
  }
  return false;
}

void GdbSession::WaitForClient() {
  while (!socket_.Accept(SignalLookMs) && !signals_.Received()) {
  }
  Attached();
}

void GdbSession::Attached() {
  stub_.Reset();
  target_.StopReply(StopNow());
}

bool GdbSession::Monitor(std::string_view command, std::string& output) {
  const std::vector<std::string> w = Words(command);
  if (w.empty() || w[0] == "help") {
    output = MonitorHelp;
    return true;
  }
  if (w[0] == "ticks") {
    output = "ticks " + std::to_string(ticks_.Ticks()) + ", instructions " + std::to_string(past_.Total()) + "\n";
    return true;
  }
  if (w[0] == "instructions") {
    output = InstructionsLine(p_.cpu);
    return true;
  }
  if (w[0] == "log") {
    long n = 20;
    if (w.size() > 1) n = std::max(0L, std::strtol(w[1].c_str(), nullptr, 10));
    const Log& log = p_.con.Log;
    for (size_t row = 0; row < log.LineCount() && row < static_cast<size_t>(n); ++row) output += log.Line(row) + "\n";
    if (output.empty()) output = "the log is empty\n";
    return true;
  }
  if (w[0] == "toggle" && w.size() >= 2) {
    const int index = ToggleIndex(w[1]);
    if (index < 0) {
      output = "no toggle " + w[1] + "\n";
      return true;
    }
    const bool on = w.size() > 2 ? w[2] == "on" : !p_.con.Check1[index];
    // The run stands while gdb holds it: emu on here would only be undone.
    if (index != TEmu) p_.run.SetToggle(index, on);
    output = w[1] + (p_.con.Check1[index] ? " on\n" : " off\n");
    return true;
  }
  if (w[0] == "save-state" && w.size() == 2) {
    std::string error;
    output = WriteStateFile(w[1], SaveState(p_, ticks_.Clock()), error) ? "saved " + w[1] + "\n"
                                                                         : "cannot save: " + error + "\n";
    return true;
  }
  if (w[0] == "load-state" && w.size() == 2) {
    std::vector<uint8_t> bytes;
    std::string error;
    HostClock clock;
    LoadNotes notes;
    if (!ReadStateFile(w[1], MaxStateFileLength(p_.cpu.DataMemory.size), bytes, error) ||
        !LoadState(p_, bytes.data(), bytes.size(), clock, notes, error)) {
      output = "cannot load: " + error + "\n";
      return true;
    }
    ticks_.GoTo(ticks_.Ticks(), clock);
    p_.run.SetStepMode(false);
    p_.run.Pause(PauseReason::Toggle);
    // The session's past is the state's from here on.
    past_.Clear();
    output = "loaded " + w[1] + "\n";
    for (const std::string& note : notes.notes) output += note + "\n";
    return true;
  }
  return false;
}

void GdbSession::Run() {
  std::cerr << "zavik-run: waiting for gdb on 127.0.0.1:" << socket_.Port() << std::endl;
  // Where gdb first finds the guest.
  if (o_.stopAtTick > 0) {
    while (ticks_.Ticks() + 1 < o_.stopAtTick && p_.run.Running() && !p_.Ended() && !signals_.Received() && Tick()) {
    }
  } else if (o_.stopAtInstr > 0) {
    // A pause on the way (a breakpoint, a fault) stops there.
    while (past_.Total() < o_.stopAtInstr && p_.run.Running() && !p_.Ended() && !signals_.Received())
      if (!Tick(o_.stopAtInstr)) break;
  }
  if (!p_.Ended()) p_.run.Pause(PauseReason::Toggle);
  if (ticks_.CanGoBack() && past_.Past().Size() == 0) past_.KeepNow();
  seenHits_ = p_.dbg.HitSerial();
  WaitForClient();
  while (!killed_ && !signals_.Received()) {
    if (!running_) {
      if (!Serve()) break;
      continue;
    }
    if (p_.Ended()) {
      running_ = false;
      if (socket_.Connected()) stub_.SendStop(StopNow());
      continue;
    }
    if (o_.ticksGiven && ticks_.Ticks() >= o_.ticks) break;
    if (ticks_.Exhausted()) {
      // The end of a recording: the guest stands there.
      p_.run.Pause(PauseReason::Toggle);
      running_ = false;
      if (socket_.Connected()) stub_.SendStop(gdb::Stop::Of(gdb::Stop::HistoryEnd));
      continue;
    }
    Tick();
    if (p_.Ended()) continue;
    if (socket_.Connected()) {
      std::string bytes;
      if (socket_.Read(bytes, 0) && !bytes.empty()) stub_.Feed(bytes);
      if (stub_.TakeInterrupt() && p_.run.Running()) {
        interrupted_ = true;
        p_.run.Pause(PauseReason::Toggle);
      }
    } else if (socket_.Accept(0)) {
      // A debugger attaches to the running guest: it stops for it.
      p_.run.Pause(PauseReason::Toggle);
      running_ = false;
      Attached();
      continue;
    }
    if (!p_.run.Running()) {
      running_ = false;
      if (socket_.Connected()) {
        stub_.SendStop(StopNow());
      } else {
        WaitForClient();
      }
    }
  }
}

int RunGdbSession(System& p, TickSource& ticks, const RunOptions& o, StopSignals& signals, bool& killed) {
  GdbSession session(p, ticks, o, signals);
  if (const std::string error = session.Listen(); !error.empty()) {
    std::cerr << "zavik-run: " << error << "\n";
    return ExitBadUsage;
  }
  session.Run();
  killed = session.Killed();
  return ExitOrderly;
}

}  // namespace zavik
