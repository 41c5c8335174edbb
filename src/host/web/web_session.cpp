/*
 * Runs one player in guest time, 20 ms a tick. Frame turns the page's elapsed time into owed ticks
 * and Step takes a count; both go through OneTick, which sends the clock refreshes that are due,
 * then the queued input, then the tick itself, and both paint once at the end. Start must have
 * succeeded before Frame, Step or the state calls, because Sys dereferences the player handle;
 * only Close checks for it.
 */
#include "host/web/web_session.h"

#include <algorithm>

#include "session/input.h"
#include "session/snapshot.h"
#include "shell/shell.h"

namespace zavik {

namespace {

// The player's program in the page's file system: its font bitmap lies beside it.
constexpr const char* ProgramPath = "/zavik/zavik";
constexpr int TickMs = 20;
constexpr int RefreshMs = 25;
// A page that was away (a hidden tab, a long dialog) catches up this much guest time at most.
constexpr double MaxCatchUpMs = 100;

}  // namespace

WebSession::WebSession(const WebRunOptions& o) : options_(o), clockStart_(o.clockSeconds) {
  host_.virtualTime = o.virtualTime;
  host_.virtualSeconds = o.clockSeconds;
}

// The player goes first, since it was built with a reference to the recorder when there is one.
WebSession::~WebSession() {
  player_.reset();
  recorder_.reset();
}

bool WebSession::Start(std::string& error) {
  if (!options_.recordPath.empty()) {
    recorder_ = std::make_unique<RecordingHost>(host_, options_.recordPath);
    if (!recorder_->Ok()) {
      error = "cannot write the recording " + options_.recordPath;
      return false;
    }
  }
  zavik::Host& playerHost = recorder_ ? static_cast<zavik::Host&>(*recorder_) : host_;
  player_ = std::make_unique<PlayerHandle>(playerHost, ProgramPath, options_.image);
  if (recorder_) recorder_->Attach(player_->Sys());
  host_.Attach(&player_->Sys());
  player_->Start();
  host_.PaintWindows();
  return true;
}

void WebSession::OneTick() {
  System& p = Sys();
  elapsedMs_ += TickMs;
  // Refreshes fall due at 25, 50, 75 and 100 ms and ticks end at 20, 40, 60, 80 and 100, so five
  // ticks carry four refreshes and the first tick none. Each refresh sees its own due time as the
  // virtual clock, not the tick's end.
  while (nextRefreshMs_ <= elapsedMs_ && !p.Ended()) {
    host_.virtualSeconds = clockStart_ + static_cast<double>(nextRefreshMs_) / 1000.0;
    nextRefreshMs_ += RefreshMs;
    SendInput(p, {.kind = InputKind::ClockRefresh});
  }
  host_.virtualSeconds = Now();
  host_.HandQueuedInput();
  if (p.Ended()) return;
  SendInput(p, {.kind = InputKind::Tick});
  ++ticks_;
}

void WebSession::Frame(double pageMs) {
  // The first frame only sets the reference time. With frames 16 ms apart, the second leaves 16 ms
  // owed and no tick, the third 32 ms: one tick, 12 ms kept.
  if (lastPageMs_ >= 0) owedMs_ = std::min(owedMs_ + (pageMs - lastPageMs_), MaxCatchUpMs);
  lastPageMs_ = pageMs;
  host_.HandQueuedInput();
  while (owedMs_ >= TickMs && !Sys().Ended()) {
    owedMs_ -= TickMs;
    OneTick();
  }
  host_.PaintWindows();
}

void WebSession::Step(int ticks) {
  for (int i = 0; i < ticks && !Sys().Ended(); ++i) OneTick();
  host_.PaintWindows();
}

std::vector<uint8_t> WebSession::SaveStateBytes() {
  if (Sys().Busy()) return {};
  const HostClock clock{host_.virtualTime ? Now() : host_.TimeOfDay(),
                        static_cast<int32_t>(nextRefreshMs_ - elapsedMs_)};
  return SaveState(Sys(), clock);
}

bool WebSession::LoadStateBytes(const std::vector<uint8_t>& bytes, std::string& error,
                                std::vector<std::string>& notes) {
  if (Sys().Busy()) {
    error = "the player is busy";
    return false;
  }
  HostClock saved;
  LoadNotes loadNotes;
  if (!LoadState(Sys(), bytes.data(), bytes.size(), saved, loadNotes, error)) return false;
  notes = loadNotes.notes;
  // The run goes on from the saved clock: its time of day in virtual time, its refresh phase
  // in either.
  elapsedMs_ = 0;
  // A state saved after one tick has 5 ms left (25 - 20); with elapsedMs_ back at zero, the next
  // refresh is again 5 ms away.
  nextRefreshMs_ = saved.untilRefreshMs;
  if (host_.virtualTime) clockStart_ = saved.timeOfDay;
  host_.virtualSeconds = Now();
  if (recorder_) recorder_->Note("load-state");
  host_.PaintWindows();
  return true;
}

void WebSession::Close() {
  if (!player_) return;  // never started
  if (!Sys().Ended()) SendInput(Sys(), {.kind = InputKind::CloseConsole});
  host_.PaintWindows();
}

}  // namespace zavik
