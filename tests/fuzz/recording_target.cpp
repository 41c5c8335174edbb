// Fuzz target: a session recording's text, parsed as zavik-run --replay reads it; what
// parses is then replayed on the demo example as --replay runs it (inputs at their points,
// the recorded host answers, every tick compared with its check), for a bounded number of
// ticks.
//
// The recording's own program and image paths are not used: the replay always runs the
// build's zavik-run and demo, no recorded program is started, and a recorded file dialog
// answers with a file name inside the scratch folder.
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_kit.h"
#include "host/headless/replay.h"
#include "session/record.h"
#include "session/snapshot.h"

namespace {

constexpr long MaxTicks = 40;

// The replay host with the fuzzers' stretch limit and without output.
class FuzzReplayHost : public zavik::ReplayHost {
 public:
  explicit FuzzReplayHost(zavik::Recording& rec) : ReplayHost(rec) { messages = nullptr; }
  void ProcessEvents() override {
    watch_.HandedBack("a yield");
    ReplayHost::ProcessEvents();
  }
  bool MessageBox(const std::string& text, zavik::BoxIcon icon, zavik::BoxButtons buttons) override {
    watch_.HandedBack("a message box");
    return ReplayHost::MessageBox(text, icon, buttons);
  }
  template <class Action>
  void Timed(const char* what, Action&& action) {
    watch_.Begin(what);
    action();
    watch_.HandedBack("its end");
  }

 private:
  zavik::fuzz::StretchWatch watch_;
};

// Keeps the replay inside the fuzzer's reach: no process starts, and chosen files are
// names in the scratch folder.
void Confine(zavik::Recording& rec) {
  for (auto& process : rec.processes) process.first = false;
  const std::filesystem::path folder = zavik::fuzz::ScratchFolder();
  for (zavik::ChooseResult& c : rec.chooses)
    if (c.path) c.path = (folder / std::filesystem::path(*c.path).filename()).string();
}

// RunReplay's loop, bounded; stops where the run leaves the recording.
void Replay(zavik::Recording& rec) {
  using namespace zavik;
  FuzzReplayHost host(rec);
  Player p(host, fuzz::ProgramPath(), fuzz::BuildFile("examples/demo.bin"));
  host.Attach(p);
  host.Timed("the start", [&] { p.Start(); });
  if (!p.Ended() && DigestHex(ImageDigest(p)) != rec.image) {
    fuzz::Finish(p);
    return;
  }
  uint64_t check = 0;
  for (long tick = 0; tick < MaxTicks; ++tick) {
    if (!rec.ended && tick == rec.ticks) break;
    host.Timed("the inputs between ticks", [&] { host.ApplyBetween(tick); });
    if (host.DivergedAt() >= 0 || p.Ended() || rec.checks.count(tick + 1) == 0) break;
    host.BeginTick(tick + 1);
    host.Timed("a tick", [&] { p.Timer1(); });
    host.EndTick();
    check = RollCheck(check, p);
    const TickCheck& want = rec.checks[tick + 1];
    if (host.DivergedAt() >= 0 || want.instructions != p.cpu.InstrCount || want.hash != check) break;
  }
  DigestsOf(p);
  fuzz::Finish(p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zavik::fuzz::ScratchFolder();
  const std::string text(reinterpret_cast<const char*>(data), size);
  zavik::Recording rec;
  std::string error;
  if (!zavik::ParseRecording(text, rec, error)) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  Confine(rec);
  Replay(rec);
  return 0;
}
