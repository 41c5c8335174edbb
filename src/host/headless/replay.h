// zavik-run --replay: the headless host fed from a recording. Each input goes in at the
// point of the run where it arrived in the recorded session, each host answer (time of
// day, boxes, dialogs, the screen) is the recorded one, and every tick is checked against
// the recorded check.
#pragma once

#include <string>

#include "host/headless/headless_host.h"
#include "session/record.h"

namespace zavik {

struct RunOptions;
struct System;

// Where a replay stands in its recording: what it has used of each list of answers.
struct ReplayCursor {
  size_t next = 0;
  size_t times = 0, screens = 0, boxes = 0, chooses = 0, opens = 0, processes = 0, consoles = 0;
  long diverged = -1;
  double lastTime = 0;
};

class ReplayHost : public HeadlessHost {
 public:
  explicit ReplayHost(Recording& recording) : rec_(recording) {}
  void Attach(System& p) { player_ = &p; }

  // The inputs that arrived after `tick` ticks, between ticks.
  void ApplyBetween(long tick);
  void BeginTick(long tick);
  void EndTick();
  // The first tick where the run asked the host for something the recording does not
  // have, or -1.
  long DivergedAt() const { return diverged_; }
  // Where it stands, and back to there: `original` is the recording as it was read (the
  // answers used since are taken from it again).
  ReplayCursor Cursor() const;
  void Restore(const ReplayCursor& c, const Recording& original);

  bool MessageBox(const std::string& text, BoxIcon icon, BoxButtons buttons) override;
  std::optional<std::string> ChooseFile(const std::string& title, const std::string& filter,
                                        std::string& error) override;
  ScreenSize Screen() override;
  void ProcessEvents() override;
  double TimeOfDay() override;
  bool StartProcess(const std::string& program, const std::vector<std::string>& args,
                    std::string& error) override;
  int OpenDocument(const std::string& path, const std::string& workingFolder) override;
  bool ConsoleVisible() const override;

 private:
  void ApplyAt(long tick, int yield);
  void Yielding();
  void Diverged();

  Recording& rec_;
  System* player_ = nullptr;
  size_t next_ = 0;
  long tick_ = 0;
  int yield_ = 0;
  bool inTick_ = false;
  long diverged_ = -1;
  double lastTime_ = 0;
};

// Runs the recording; returns 0 when the run is the recorded one ("replay: identical"),
// 5 when it diverged ("replay: diverged at tick N"), 7 when the recording was cut off and
// the run is the recorded one up to the cut ("replay: cut after tick N"), 2 when the
// recording cannot be used.
int RunReplay(const RunOptions& options);

}  // namespace zavik
