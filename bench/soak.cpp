#include "soak.h"

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "display/frame.h"
#include "host/headless/headless_host.h"
#include "host/headless/runner_trace.h"
#include "session/input.h"
#include "session/player.h"
#include "session/snapshot.h"
#include "session/snapshot_ring.h"
#include "shell/large_blocks.h"
#include "zavik_symbols.h"

namespace zavik::bench {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "zavik-bench: soak: %s\n", what.c_str());
  std::exit(1);
}

// The resident set size of this process in KiB (VmRSS of /proc/self/status), 0 when it
// cannot be read.
long ResidentKb() {
  std::ifstream in("/proc/self/status");
  std::string word;
  while (in >> word)
    if (word == "VmRSS:") {
      long kb = 0;
      in >> kb;
      return kb;
    }
  return 0;
}

// The lowest open window slot, or -1: where the headless runner sends input that names none.
int FirstWindow(const Player& p) {
  for (int i = 0; i < WindowSlots; ++i)
    if (p.disp.WindowTable[i].hwnd != 0) return i;
  return -1;
}

// Keys, mouse moves and clicks from a fixed seed, a few ticks apart: the demo's steering
// keys (arrows, digits, W A S D), pause and a new game; never Esc, and no click on the
// close button, which end it.
class RandomInput {
 public:
  void BeforeTick(Player& p) {
    if (Pick(6) != 0) return;
    const int slot = FirstWindow(p);
    if (slot < 0) return;
    switch (Pick(4)) {
      case 0: Move(p, slot); break;
      case 1: Click(p, slot); break;
      default: Key(p, slot); break;
    }
  }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  double Coordinate(int limit) { return Pick(limit) + Pick(4) / 4.0; }

  void Key(Player& p, int slot) {
    static constexpr int Keys[] = {37, 38, 39, 40, '8', '4', '2', '6', 'W', 'A', 'S', 'D', ' ', 'P', 13};
    const int vk = Keys[Pick(static_cast<int>(std::size(Keys)))];
    SendInput(p, {.kind = InputKind::KeyDown, .slot = slot, .code = vk});
    if (vk >= ' ') SendInput(p, {.kind = InputKind::KeyPress, .slot = slot, .code = vk == ' ' ? vk : vk | 0x20});
    SendInput(p, {.kind = InputKind::KeyUp, .slot = slot, .code = vk});
  }
  void Move(Player& p, int slot) {
    SendInput(p, {.kind = InputKind::MouseMove, .slot = slot, .x = Coordinate(420), .y = Coordinate(320)});
  }
  void Click(Player& p, int slot) {
    const double x = Coordinate(420);
    double y = Coordinate(320);
    if (frame::OnCloseButton(x, y, p.disp.WindowTable[slot].form->Scr().Width())) y += frame::TitleBarBottom;
    const int button = 1 << Pick(2);  // left or right
    SendInput(p, {.kind = InputKind::MouseDown, .slot = slot, .code = button, .x = x, .y = y});
    SendInput(p, {.kind = InputKind::MouseUp, .slot = slot, .code = button, .x = x, .y = y});
  }

  std::mt19937 random_{20261221u};
};

// What a run looks like at one of its hundredths.
struct Checkpoint {
  long tick = 0;
  long rssKb = 0;
  bool storesFull = false;  // the log at its ceiling and the rewind ring at its count of states
  uint32_t progress = 0;    // the guest's own count of work done, when the run reads one
};

struct SoakFigures {
  long ticks = 0;
  double seconds = 0;
  long rssStartKb = 0, rssEndKb = 0;
  double worstTickMs = 0;
  size_t logBytes = 0, ringBytes = 0, ringStates = 0;
  uint64_t logDropped = 0;
  std::vector<Checkpoint> along;  // at each hundredth of the run

  // The checkpoints at each tenth of the run.
  std::vector<Checkpoint> Tenths() const {
    std::vector<Checkpoint> tenths;
    for (size_t i = 9; i < along.size(); i += 10) tenths.push_back(along[i]);
    return tenths;
  }
};

// Once the log and the rewind ring are full, the floor of the resident set moves only by what
// malloc does with the blocks that come and go (under 100 KiB in the demo); a growth beyond
// this bound is memory kept. (Before the host stopped keeping a record of every tone, the
// demo grew by about 4 MiB over the second half of the whole soak.)
constexpr long RssGrowthBoundKb = 1024;

// The run stops at `ticks` ticks or, when `seconds` is above 0, once that long has passed.
struct SoakLimits {
  long ticks = LONG_MAX;
  double seconds = 0;
};

// The rewind states as the desktop takes them: no log, no module files, quick compression.
SaveOptions RewindOptions() { return {.withLog = false, .checkModuleFiles = false, .compression = 1}; }

// A tick as zavik-run gives it: the clock refreshes due every 25 ms of virtual time, the
// scripted input, the tick; then the rewind state when one is due. The worst tick is the
// longest of these rounds.
class SoakRun {
 public:
  // `progress` reads the guest's count of work done at each hundredth of the run.
  SoakRun(const std::string& image, std::function<void(Player&)> input,
          std::function<uint32_t(const Player&)> progress = nullptr)
      : player_(host_, "zavik-run", image), input_(std::move(input)), progress_(std::move(progress)) {
    host_.messages = nullptr;
    host_.keepRecords = false;  // as zavik-run has it
    player_.Start();
    if (player_.Ended()) Fail("the player did not load " + image + ": " + player_.EndReason());
    SendInput(player_, {.kind = InputKind::Toggle, .code = TLog, .on = true});
    SendInput(player_, {.kind = InputKind::Toggle, .code = TSignal, .on = true});
    if (const std::string error = trace_.Open("/dev/null", LONG_MAX); !error.empty()) Fail(error);
    player_.observer = &trace_;
  }
  SoakRun(const SoakRun&) = delete;
  SoakRun& operator=(const SoakRun&) = delete;
  ~SoakRun() { player_.observer = nullptr; }

  SoakFigures Run(const std::string& name, const SoakLimits& limits) {
    SoakFigures f;
    constexpr long FirstTicks = 1000;
    const long checkpoint = limits.ticks == LONG_MAX ? 0 : std::max(1L, limits.ticks / 100);
    const auto start = Clock::now();
    while (f.ticks < limits.ticks) {
      const auto tick = Clock::now();
      OneTick();
      f.worstTickMs = std::max(f.worstTickMs, std::chrono::duration<double, std::milli>(Clock::now() - tick).count());
      ++f.ticks;
      if (player_.Ended()) Fail(name + " ended after " + std::to_string(f.ticks) + " ticks: " + EndNote());
      if (f.ticks == std::min(FirstTicks, limits.ticks)) f.rssStartKb = ResidentKb();
      const bool timed = limits.seconds > 0;
      const double elapsed = timed ? std::chrono::duration<double>(Clock::now() - start).count() : 0;
      const double nextHundredth = limits.seconds * static_cast<double>(f.along.size() + 1) / 100;
      const bool due = checkpoint > 0 ? f.ticks % checkpoint == 0 : timed && elapsed >= nextHundredth;
      if (due) f.along.push_back(Now(f.ticks));
      if (timed && elapsed >= limits.seconds) break;
    }
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    f.rssEndKb = ResidentKb();
    f.logBytes = player_.con.Log.MemoryBytes();
    f.logDropped = player_.con.Log.DroppedEntries();
    f.ringBytes = ring_.Bytes();
    f.ringStates = ring_.Size();
    return f;
  }

  Player& player() { return player_; }

 private:
  Checkpoint Now(long ticks) const {
    return {.tick = ticks,
            .rssKb = ResidentKb(),
            .storesFull = player_.con.Log.DroppedEntries() > 0 && ring_.Size() == RewindStates,
            .progress = progress_ ? progress_(player_) : 0};
  }

  // Why the run ended, and the newest lines of its log.
  std::string EndNote() const {
    std::string note = "status " + std::to_string(player_.ExitStatus()) + " " + player_.EndReason();
    for (size_t row = 0; row < std::min<size_t>(3, player_.con.Log.LineCount()); ++row)
      note += "\n" + player_.con.Log.Line(row);
    return note;
  }

  void OneTick() {
    elapsedMs_ += 20;
    while (nextRefreshMs_ <= elapsedMs_) {
      host_.virtualSeconds = StartSeconds + static_cast<double>(nextRefreshMs_) / 1000.0;
      nextRefreshMs_ += 25;
      SendInput(player_, {.kind = InputKind::ClockRefresh});
    }
    host_.virtualSeconds = StartSeconds + static_cast<double>(elapsedMs_) / 1000.0;
    input_(player_);
    trace_.SetTick(ticks_);
    SendInput(player_, {.kind = InputKind::Tick});
    ++ticks_;
    if (!player_.Ended() && RewindRing::Due(ticks_)) {
      const HostClock clock{host_.virtualSeconds, static_cast<int32_t>(nextRefreshMs_ - elapsedMs_)};
      ring_.Push(ticks_, SaveState(player_, clock, RewindOptions()));
    }
  }

  static constexpr double StartSeconds = 12 * 3600.0;
  HeadlessHost host_;
  Player player_;
  std::function<void(Player&)> input_;
  std::function<uint32_t(const Player&)> progress_;
  InstructionTrace trace_;
  RewindRing ring_;
  long ticks_ = 0;
  int64_t elapsedMs_ = 0, nextRefreshMs_ = 0;
};

void Print(const char* name, const SoakFigures& f) {
  std::printf("soak %s: %.1f s, rss_kb along the run:", name, f.seconds);
  for (const Checkpoint& c : f.Tenths()) std::printf(" %ld", c.rssKb);
  std::printf("; log %zu KiB (%llu entries dropped), rewind ring %zu states %zu KiB\n", f.logBytes >> 10,
              static_cast<unsigned long long>(f.logDropped), f.ringStates, f.ringBytes >> 10);
}

// The heap guest's counters (heap_main.c): operations, allocations, frees, refusals,
// damaged blocks, timer signals.
class HeapCounters {
 public:
  enum { Ops, Allocs, Frees, Refused, Damaged, Signals, Count };

  explicit HeapCounters(const std::string& image) {
    const std::string base = image.substr(0, image.size() - 4);
    const auto at = sdk::Symbols(base + ".sym").Find("results");
    if (!at) Fail("no symbol results beside " + image);
    at_ = *at;
  }

  uint32_t Word(const Player& p, int index) const {
    const uint32_t offset = at_ + 4 * static_cast<uint32_t>(index);
    if (offset + 4 > p.cpu.DataMemory.size) Fail("the heap guest's results lie outside its data");
    const uint8_t* b = p.cpu.DataMemory.bytes.data() + offset;
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
  }

 private:
  uint32_t at_ = 0;
};

// A line of the soak's findings, and whether it fails the soak.
struct Verdict {
  std::string line;
  bool failed = false;
};

// The lowest resident set among checkpoints [first, last).
long LowestKb(std::vector<Checkpoint>::const_iterator first, std::vector<Checkpoint>::const_iterator last) {
  return std::min_element(first, last, [](const Checkpoint& a, const Checkpoint& b) { return a.rssKb < b.rssKb; })->rssKb;
}

// The growth of the resident set's floor over the stretch from the first hundredth of the
// second half at which the log and the rewind ring are full to the end: the lowest value
// over the stretch's last quarter against the lowest over its first. The set goes up and
// down by a megabyte or two as malloc takes pages and gives them back, by turns that can
// last a tenth of the run; what the player keeps raises the floor.
Verdict RssGrowth(const std::string& name, const SoakFigures& f) {
  const auto from = std::find_if(f.along.begin(), f.along.end(),
                                 [&f](const Checkpoint& c) { return c.storesFull && 2 * c.tick >= f.ticks; });
  const long stretch = f.along.end() - from;
  if (stretch < 8)
    return {"soak " + name + ": rss growth not checked: the log or the rewind ring was not full by the second half"};
  const long quarter = stretch / 4;
  const long before = LowestKb(from, from + quarter);
  const long after = LowestKb(f.along.end() - quarter, f.along.end());
  const long highest = std::max_element(from, f.along.end(), [](const Checkpoint& a, const Checkpoint& b) {
                         return a.rssKb < b.rssKb;
                       })->rssKb;
  return {"soak " + name + ": rss floor grew " + std::to_string(after - before) + " KiB from tick " +
              std::to_string(from->tick) + " to the end (" + std::to_string(before) + " KiB over the first quarter, " +
              std::to_string(after) + " KiB over the last, " + std::to_string(highest) + " KiB at most; bound " +
              std::to_string(RssGrowthBoundKb) + " KiB)",
          after - before > RssGrowthBoundKb};
}

// Whether the guest's count grew over every tenth of the run.
Verdict SignalsGrowing(const SoakFigures& f) {
  const std::vector<Checkpoint> tenths = f.Tenths();
  for (size_t i = 1; i < tenths.size(); ++i)
    if (tenths[i].progress <= tenths[i - 1].progress)
      return {"soak heap: the guest's timer signals stopped growing: " + std::to_string(tenths[i].progress) +
                  " at tick " + std::to_string(tenths[i - 1].tick) + " and still at tick " +
                  std::to_string(tenths[i].tick),
              true};
  return {"soak heap: the guest's timer signals grew over every tenth of the run"};
}

}  // namespace

void RunSoaks(const std::string& demoImage, const std::string& heapImage, long demoTicks, double heapSeconds) {
  MapLargeBlocks();  // as zavik-run and the desktop set the heap up
  // The headless host draws text with Qt's fonts: an application, offscreen, must exist.
  if (!QGuiApplication::instance() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "zavik-bench";
  char* argv[] = {name, nullptr};
  std::unique_ptr<QGuiApplication> app;
  if (!QGuiApplication::instance()) app = std::make_unique<QGuiApplication>(argc, argv);
  std::vector<std::string> failures;
  const auto report = [&failures](const Verdict& v) {
    std::printf("%s\n", v.line.c_str());
    if (v.failed) failures.push_back(v.line);
  };
  SoakFigures demo;
  {
    RandomInput input;
    SoakRun run(demoImage, [&input](Player& p) { input.BeforeTick(p); });
    demo = run.Run("the demo", {.ticks = demoTicks});
  }
  Print("demo", demo);
  report(RssGrowth("demo", demo));
  std::printf("RESULT soak demo ticks=%ld rss_start_kb=%ld rss_end_kb=%ld worst_tick_ms=%.2f\n", demo.ticks,
              demo.rssStartKb, demo.rssEndKb, demo.worstTickMs);
  std::fflush(stdout);

  const HeapCounters counters(heapImage);
  SoakRun run(heapImage, [](Player&) {},
              [&counters](const Player& p) { return counters.Word(p, HeapCounters::Signals); });
  const double seconds = heapSeconds > 0 ? heapSeconds : std::max(demo.seconds, 1.0);
  const SoakFigures heap = run.Run("the heap guest", {.seconds = seconds});
  std::vector<uint32_t> r(HeapCounters::Count);
  for (int i = 0; i < HeapCounters::Count; ++i) r[i] = counters.Word(run.player(), i);
  if (r[HeapCounters::Ops] == 0) Fail("the heap guest did no operation in " + std::to_string(heap.ticks) + " ticks");
  if (r[HeapCounters::Damaged] != 0)
    Fail("the heap guest found " + std::to_string(r[HeapCounters::Damaged]) + " damaged blocks");
  Print("heap", heap);
  std::printf("soak heap: %u operations, %u allocations, %u frees, %u refused, %u timer signals\n", r[0], r[1], r[2],
              r[3], r[5]);
  report(RssGrowth("heap", heap));
  report(SignalsGrowing(heap));
  std::printf("RESULT soak heap ticks=%ld rss_start_kb=%ld rss_end_kb=%ld worst_tick_ms=%.2f\n", heap.ticks,
              heap.rssStartKb, heap.rssEndKb, heap.worstTickMs);
  std::fflush(stdout);
  for (const std::string& f : failures) std::fprintf(stderr, "zavik-bench: %s\n", f.c_str());
  if (!failures.empty()) std::exit(1);
}

}  // namespace zavik::bench
