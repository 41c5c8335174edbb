/*
 * Lets gdb control the guest over a socket, backwards as well as forwards. Run alternates between
 * Serve, which handles gdb's packets while the guest stands, and Tick, which runs the guest while
 * running_ is set. total_ counts the instructions run and is the position in time that reverse
 * commands aim at. Going back means loading a state kept in timeline_ and running forward again to
 * the wanted instruction. For that, Before and After watch single instructions, as watching_ says:
 * to stop at an exact count, or to search for breakpoint hits.
 */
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

// The states of the timeline: quick to take, the log with them (it goes back too).
SaveOptions TimelineSave() { return {.withLog = true, .checkModuleFiles = false, .compression = 1}; }

// The enabled breakpoints, switched off while the past runs again (a hit would pause it
// where the first run did not) and on again after.
class BreakpointsOff {
 public:
  // Only breakpoints that are enabled now are remembered, so those the user had disabled stay
  // disabled when the destructor switches the others on again.
  explicit BreakpointsOff(Breakpoints& dbg) : dbg_(dbg) {
    const Breakpoints::ArmOnce once(dbg_);
    for (const Breakpoint& b : dbg_.List())
      if (b.enabled) ids_.push_back(b.id);
    for (const int id : ids_) dbg_.Enable(id, false);
  }
  ~BreakpointsOff() {
    const Breakpoints::ArmOnce once(dbg_);
    for (const int id : ids_) dbg_.Enable(id, true);
  }
  BreakpointsOff(const BreakpointsOff&) = delete;
  BreakpointsOff& operator=(const BreakpointsOff&) = delete;

 private:
  Breakpoints& dbg_;
  std::vector<int> ids_;
};

// Words are split at white space and quotes mean nothing, so a file name with a space makes too
// many words and its monitor command is not recognised.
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
      stub_(target_, [this](std::string_view bytes) { Send(bytes); }) {}

GdbSession::~GdbSession() {
  if (p_.observer == this) p_.observer = nullptr;
}

std::string GdbSession::Listen() {
  std::string error;
  if (!socket_.Listen(o_.gdbPort, error)) return error;
  return "";
}

void GdbSession::Send(std::string_view bytes) { socket_.Write(bytes); }

// ---- the observer: a stop at an instant, and the search of the past for a hit ----

namespace {

uint64_t TotalNow(const System& p, uint64_t tickStartTotal, int32_t tickStartCount) {
  // The position inside a tick is the total at its start plus what the Cpu has counted since: a
  // tick begun at total 5000 with count 120 stands at 5030 when the count is 150.
  return tickStartTotal + static_cast<uint32_t>(p.cpu.InstrCount - tickStartCount);
}

}  // namespace

void GdbSession::Before(const System& p) {
  if (watching_ != Watching::Scan) return;
  const uint64_t t = TotalNow(p, tickStartTotal_, tickStartCount_);
  // After needs the position from before the instruction, both to test the search's end and to
  // place a watch hit.
  scanBefore_ = t;
  const auto it = std::find(scanCode_.begin(), scanCode_.end(), p.cpu.EIP);
  // The search's end is left out, otherwise a breakpoint where the guest already stands would be
  // found again. Later hits overwrite earlier ones, so what remains is the last hit, the nearest
  // one going backwards.
  if (t < scanEnd_ && it != scanCode_.end()) {
    scanFound_ = true;
    scanAt_ = t;
    scanStop_ = gdb::Stop::BreakpointHit(scanIds_[static_cast<size_t>(it - scanCode_.begin())]);
  }
  // The watched bytes are copied in the order of scanWatches_, one after another, and After walks
  // them in the same order with k. Addresses beyond the data memory read as 0 both times and so
  // never count as changed.
  watchedBefore_.clear();
  for (const Breakpoint& w : scanWatches_)
    for (uint32_t i = 0; i < w.length; ++i)
      watchedBefore_.push_back(w.address + i < p.cpu.DataMemory.size ? p.cpu.DataMemory.data()[w.address + i] : 0);
}

void GdbSession::After(const System& p) {
  const uint64_t t = TotalNow(p, tickStartTotal_, tickStartCount_);
  if (watching_ == Watching::Scan && scanBefore_ < scanEnd_) {
    size_t k = 0;
    for (const Breakpoint& w : scanWatches_) {
      for (uint32_t i = 0; i < w.length; ++i, ++k) {
        const uint32_t at = w.address + i;
        const uint8_t now = at < p.cpu.DataMemory.size ? p.cpu.DataMemory.data()[at] : 0;
        // The search goes by changed values: a write that stores the same byte again is no hit.
        if (now == watchedBefore_[k]) continue;
        // Backwards, a watchpoint stops at the write that set the value: before it.
        scanFound_ = true;
        scanAt_ = scanBefore_;
        scanStop_ = gdb::Stop::WatchAt(target_.WatchAddress(w.id, at));
      }
    }
  }
  // This serves the search too, as RunForwardTo sets stopAt_ in either case. With stopAt_ at 1000,
  // the pause is asked for after the instruction that brings the total to 1000.
  if (t >= stopAt_) p_.run.Pause(PauseReason::Step);
}

// ---- running ----

void GdbSession::CountTick(int32_t before) {
  // A count that went down shows as a huge unsigned difference: from 5000 to 12 gives 4294962308,
  // above the limit, and then only the 12 new instructions are added.
  const auto ran = static_cast<uint32_t>(p_.cpu.InstrCount - before);
  // A reset starts the count again: the session's past is gone with it.
  if (ran > 0x80000000u) {
    timeline_.Clear();
    total_ += static_cast<uint32_t>(p_.cpu.InstrCount);
    return;
  }
  total_ += ran;
}

bool GdbSession::Tick() {
  // The tick's number is read before the run, as the state and the cut below belong to the tick
  // that starts here.
  const long index = ticks_.Ticks();
  if (ticks_.CanGoBack() && timeline_.Due(index))
    timeline_.Keep({.tick = index, .total = total_, .bytes = SaveState(p_, ticks_.Clock(), TimelineSave())});
  if (!ticks_.Prepare()) return false;
  // TotalNow measures from these two values, so they have to be set before the observer is called.
  tickStartTotal_ = total_;
  tickStartCount_ = p_.cpu.InstrCount;
  const bool observe = watching_ != Watching::Nothing;
  if (observe) p_.observer = this;
  ticks_.Run();
  if (observe) p_.observer = nullptr;
  CountTick(tickStartCount_);
  // A tick that was paused midway is recorded with the total where it stopped. RunForwardTo must
  // end it at the same instruction, or the ticks after it would not repeat.
  if (!p_.run.Running() && !p_.Ended()) timeline_.Cut(index, total_);
  return true;
}

// The tick, the clock and total_ move only after the state has loaded, so that they change
// together.
void GdbSession::LoadTimelineState(const Timeline::State& s) {
  HostClock clock;
  LoadNotes notes;
  std::string error;
  if (!LoadState(p_, s.bytes.data(), s.bytes.size(), clock, notes, error)) {
    std::cerr << "zavik-run: cannot go back: " << error << "\n";
    return;
  }
  ticks_.GoTo(s.tick, clock);
  total_ = s.total;
}

// Repeats ticks until the total is reached and leaves the guest paused. A tick with a recorded cut
// ends there first: for a target of 5000 and a cut at 4200, the tick stops at 4200 and the next
// one goes on towards 5000.
void GdbSession::RunForwardTo(uint64_t total) {
  const BreakpointsOff off(p_.dbg);
  bool inTick = false;
  while (total_ < total && !p_.Ended()) {
    const long index = ticks_.Ticks();
    const uint64_t* cut = timeline_.CutOf(index);
    stopAt_ = cut ? std::min(*cut, total) : total;
    p_.run.SetStepMode(false);
    // A tick that the first run ended before its first instruction.
    if (stopAt_ == total_) {
      p_.run.Pause(PauseReason::Step);
    } else {
      p_.run.Continue();
    }
    // Observing each instruction is slow, so it starts when the stop may lie within the next
    // tick's budget. With a budget of 10000, a stop 20000 away is not yet watched for. A search
    // keeps its observer throughout.
    const bool near = stopAt_ - total_ <= static_cast<uint64_t>(std::max(p_.cpu.TickBudget, 1));
    const Watching was = watching_;
    if (near && watching_ == Watching::Nothing) watching_ = Watching::StopAt;
    if (!ticks_.Prepare()) break;
    tickStartTotal_ = total_;
    tickStartCount_ = p_.cpu.InstrCount;
    if (watching_ != Watching::Nothing) p_.observer = this;
    ticks_.Run();
    p_.observer = nullptr;
    // StopAt was set for this tick alone; a search gets its own mode back.
    watching_ = was;
    CountTick(tickStartCount_);
    inTick = !p_.run.Running();
    if (stopAt_ == total && total_ >= total) break;
  }
  p_.run.SetStepMode(false);
  p_.run.Pause(PauseReason::Step);
  // The tick the run now stands in ends here: what came after it runs anew.
  if (inTick) {
    // Ticks() has already moved past the tick the guest stands in, hence the 1 taken off.
    timeline_.TruncateAfter(ticks_.Ticks() - 1);
    timeline_.Cut(ticks_.Ticks() - 1, total_);
  } else {
    timeline_.TruncateAfter(ticks_.Ticks());
  }
  p_.cpu.resumePoint = p_.cpu.EIP;
}

bool GdbSession::GoBackTo(uint64_t total) {
  const Timeline::State* s = timeline_.Before(total);
  if (!s) return false;
  const Timeline::State state = *s;  // the timeline changes on the way
  LoadTimelineState(state);
  RunForwardTo(total);
  // Hits counted up to now are taken as seen, so the next stop is not reported as one of them.
  seenHits_ = p_.dbg.HitSerial();
  return true;
}

// Searches the past piece by piece, newest first. From 9000 with states at 0, 4000 and 8000, it
// runs 8000 to 9000, then 4000 to 8000, then 0 to 4000, and stops at the first piece with a hit.
void GdbSession::ReverseContinue() {
  const uint64_t from = total_;
  scanCode_.clear();
  scanIds_.clear();
  scanWatches_.clear();
  // Code breakpoints and watches are searched for; other kinds are passed over.
  for (const Breakpoint& b : p_.dbg.List()) {
    if (!b.enabled) continue;
    if (b.kind == BreakKind::Code) {
      scanCode_.push_back(b.address);
      scanIds_.push_back(b.id);
    }
    if (b.kind == BreakKind::Watch) scanWatches_.push_back(b);
  }
  uint64_t end = from;
  // The test for 0 keeps from - 1 from wrapping round to the largest number.
  for (const Timeline::State* s = from > 0 ? timeline_.Before(from - 1) : nullptr; s;) {
    const Timeline::State state = *s;
    LoadTimelineState(state);
    scanEnd_ = end;
    scanFound_ = false;
    watching_ = Watching::Scan;
    RunForwardTo(end);
    watching_ = Watching::Nothing;
    if (scanFound_) {
      const gdb::Stop stop = scanStop_;
      // The search has run on to the end of its piece, so a second trip back is needed to stand at
      // the hit itself.
      GoBackTo(scanAt_);
      stub_.SendStop(stop);
      return;
    }
    end = state.total;
    // The timeline kept the states before this one.
    s = timeline_.Before(state.total);
    // If the lookup returns the state just searched, the one before it is taken; otherwise the
    // loop would repeat the same piece forever.
    s = s && s->tick == state.tick ? timeline_.Earlier(s) : s;
  }
  // Nothing was found: the guest is taken to the start and gdb is told that the history begins
  // there.
  GoBackTo(0);
  stub_.SendStop(gdb::Stop::Of(gdb::Stop::HistoryBegin));
}

gdb::Stop GdbSession::StopNow() { return gdb::StopOf(p_, target_, seenHits_, interrupted_); }

// Continue, step and detach only set the guest going; their stop is reported later, from Run. The
// reverse commands are finished before this returns and send their own stop, leaving running_
// alone.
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
      // At total 0 there is nothing before, and total_ - 1 would wrap.
      if (total_ == 0 || !GoBackTo(total_ - 1)) {
        stub_.SendStop(gdb::Stop::Of(gdb::Stop::HistoryBegin));
        return;
      }
      // Signal 5 is SIGTRAP, which gdb expects after a step.
      stub_.SendStop(gdb::Stop::Signalled(5));
      return;
    case gdb::Resume::ReverseContinue: ReverseContinue(); return;
  }
}

// Returns true when the guest is to run and false when the session is over. A reverse command does
// neither, so the loop stays for gdb's next packet.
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
    // One read can bring several packets, so resumes are taken until none is left or the guest
    // runs.
    for (gdb::Resume r = stub_.TakeResume(); r != gdb::Resume::None; r = stub_.TakeResume()) {
      // A guest that has ended can only be killed or let go; other resumes are answered with the
      // stop it stands at.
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

// False means the command is not known here. A known command that fails still returns true, with
// the reason in output.
bool GdbSession::Monitor(std::string_view command, std::string& output) {
  const std::vector<std::string> w = Words(command);
  if (w.empty() || w[0] == "help") {
    output = MonitorHelp;
    return true;
  }
  if (w[0] == "ticks") {
    output = "ticks " + std::to_string(ticks_.Ticks()) + ", instructions " + std::to_string(total_) + "\n";
    return true;
  }
  if (w[0] == "instructions") {
    output = InstructionsLine(p_.cpu);
    return true;
  }
  if (w[0] == "log") {
    long n = 20;
    // A negative number becomes 0, as the cast to size_t below would make it huge.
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
    // Without a third word the toggle flips; with one, "on" switches it on and anything else off.
    const bool on = w.size() > 2 ? w[2] == "on" : !p_.con.Check1[index];
    // The run stands while gdb holds it: emu on here would only be undone.
    if (index != TEmu) p_.run.SetToggle(index, on);
    // The answer is read back from the console, so it shows the real state even where nothing was
    // changed.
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
    // The tick number stays as it was and only the clock comes from the file; total_ also keeps
    // counting from its old value.
    ticks_.GoTo(ticks_.Ticks(), clock);
    p_.run.SetStepMode(false);
    p_.run.Pause(PauseReason::Toggle);
    // The session's past is the state's from here on.
    timeline_.Clear();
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
    // With stopAtTick 10 the last tick run here starts at Ticks() 9 - 1, so the guest stands with
    // 9 ticks done. Tick() comes last in the condition so that it runs only if the other tests
    // pass.
    while (ticks_.Ticks() + 1 < o_.stopAtTick && p_.run.Running() && !p_.Ended() && !signals_.Received() && Tick()) {
    }
  } else if (o_.stopAtInstr > 0) {
    stopAt_ = o_.stopAtInstr;
    watching_ = Watching::StopAt;
    // A pause on the way (a breakpoint, a fault) stops there.
    while (total_ < o_.stopAtInstr && p_.run.Running() && !p_.Ended() && !signals_.Received()) {
      // Decided anew for each tick: the observer is needed only once the rest fits into one tick's
      // budget.
      watching_ = o_.stopAtInstr - total_ <= static_cast<uint64_t>(p_.cpu.TickBudget) ? Watching::StopAt
                                                                                       : Watching::Nothing;
      if (!Tick()) break;
    }
    watching_ = Watching::Nothing;
  }
  if (!p_.Ended()) p_.run.Pause(PauseReason::Toggle);
  // Going back needs a state to start from, and if no tick has run yet none has been kept.
  if (ticks_.CanGoBack() && timeline_.Size() == 0)
    timeline_.Keep({.tick = ticks_.Ticks(), .total = total_, .bytes = SaveState(p_, ticks_.Clock(), TimelineSave())});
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
    // The next round sees that the guest has ended and reports it to gdb.
    if (p_.Ended()) continue;
    if (socket_.Connected()) {
      std::string bytes;
      // The wait is 0, so a silent gdb does not hold up the running guest.
      if (socket_.Read(bytes, 0) && !bytes.empty()) stub_.Feed(bytes);
      if (stub_.TakeInterrupt() && p_.run.Running()) {
        // Set before the pause is reported below, because StopNow passes it on when it works out
        // the reason for the stop.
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
    // A pause from a hit, a step or an interrupt ends the running phase; with no gdb connected,
    // the guest stands until one comes.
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

// killed is written only after a session has run; if listening fails, the caller's value stays as
// it was.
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
