// zavik-bench: guest instructions per second of the player's unpaced instruction loop
// (Cpu::Run, without the tick budget and the 20 ms pacing), beside Unicorn running
// the same images in this process and the native build of the C workload.
//
// MIPS figures of all three divide the player's instruction count of the workload (every
// prefix byte and every repetition of a string instruction counts, as in InstrCount) by
// each one's time. The best of several runs counts. The RESULT c_workload line also gives
// qemu-i386 running the same sources as a static Linux i386 program (qemu_runner.h;
// qemu_mips=none when qemu-i386 is not installed).
//
// The thirdparty_workload line: zlib, bzip2 and stb_image as profile images, run to their
// end by the player's ticks at the budget "max" (thirdparty_bench.h).
//
// The c_workload_break and c_workload_watch lines give the figure with breakpoints (or a
// watchpoint) set that never hit, and its ratio to runs without, measured interleaved:
// c_workload_watch watches a global, c_workload_watch_stack the worst place, between the
// globals and the stack; c_workload_many_breaks sets 5000 of each kind.
//
// The web line runs the C workload once on the player built for web browsers, in headless
// Chromium, and gives its MIPS beside the native player's and their ratio (web_line.h).
//
// The trace line: zavik-run's --trace on the C workload, lines a second and the slowdown
// against the same ticks untraced (trace_bench.h).
//
// The fpu_workload line: an x87 float kernel in a profile image, the player against Unicorn
// (fpu_bench.h).
//
// The draw line gives the milliseconds of full redraws of text boxes, a graphics box and
// an ImageDraw, beside one memcpy of a 640 x 480 buffer (see draw_bench.h).
//
// The log: a compare loop with "cmp" on, tick by tick as zavik-run runs them, until the
// log holds 3 million entries: entries a second, the log's memory a line, the slowest tick
// (medians of the runs).
// desktop_cmp: the same loop in the desktop player (offscreen, its console shown), paced
// by its 20 ms tick, with "cmp" off and on in turn: instructions a second and their ratio.
//
// The soak: the demo under scripted random input, then the heap guest for about as long,
// with the log, rewind and the instruction trace on: the resident set size after the first
// ticks and at the end, and the worst tick (see soak.h). The default run soaks for half a
// million ticks; --soak runs the whole soak of 10 million (about 40 minutes here). The soak
// fails (exit status 1) when the resident set grows over the second half of a run once the
// bounded stores are full, or when the heap guest stops receiving its timer signals.
//
// Usage: zavik-bench [runs]   (default 5)
//        zavik-bench --soak              the whole soak alone (10 million ticks of the demo)
//        zavik-bench --soak-ticks N [S]  the soak alone, the demo for N ticks (a quick check),
//                                        the heap guest for S seconds (default: as long)
//        zavik-bench --reverse-step      the cost of one reverse step under gdb, far into a run
//        zavik-bench --c-workload-once   one run of the C workload on the player, one line:
//                                        for comparing two builds in interleaved runs
//                                        (bench/compare_builds)
//        zavik-bench --web-once          the web line alone, beside one run on the native player
//        zavik-bench --fpu-once          the fpu_workload line alone
//        zavik-bench --c-workload        the RESULT c_workload line alone (ours, Unicorn,
//                                        qemu-i386, native)
//        zavik-bench --thirdparty-once   the thirdparty_workload line alone
//        zavik-bench --against OLD [PAIRS]  the C workload here, on the zavik-bench OLD of
//                                        an older build and on Unicorn, interleaved
//                                        (against_old.h; default 15 pairs)
//        zavik-bench --trace [runs]      the RESULT trace line alone (zavik-run's --trace)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <iterator>
#include <string>
#include <vector>

#include "against_old.h"
#include "core/cpu.h"
#include "desktop_cmp.h"
#include "draw_bench.h"
#include "fpu_bench.h"
#include "qemu_runner.h"
#include "reverse_bench.h"
#include "host/headless/headless_host.h"
#include "session/player.h"
#include "soak.h"
#include "thirdparty_bench.h"
#include "trace_bench.h"
#include "unicorn_runner.h"
#include "web_line.h"
#include "workloads.h"
#include "zavik_symbols.h"

namespace zavik::bench {
namespace {

constexpr long FullSoakTicks = 10'000'000;
constexpr long QuickSoakTicks = 500'000;

void Soak(long demoTicks, double heapSeconds = 0) {
  RunSoaks(std::string(ZAVIK_EXAMPLES_DIR) + "/demo.bin", std::string(ZAVIK_BENCH_DIR) + "/bench_heap_soak.bin",
           demoTicks, heapSeconds);
}

using Clock = std::chrono::steady_clock;
constexpr int64_t Chunk = 1 << 24;

struct Guest {
  std::string name;
  std::string image;
  std::vector<uint8_t> bytes;
  uint32_t initCall = 0, exitCall = 0, halt = 0, results = 0;
  uint32_t strings = 0;  // a table of the C workload that it only reads
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "zavik-bench: %s\n", what.c_str());
  std::exit(1);
}

Guest LoadGuest(const std::string& name) {
  Guest g;
  g.name = name;
  g.image = std::string(ZAVIK_BENCH_DIR) + "/" + name + ".bin";
  std::ifstream in(g.image, std::ios::binary);
  if (!in) Fail("cannot read " + g.image);
  g.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const sdk::Symbols syms(std::string(ZAVIK_BENCH_DIR) + "/" + name + ".sym");
  auto find = [&](const char* symbol) {
    const auto v = syms.Find(symbol);
    if (!v) Fail(std::string("no symbol ") + symbol + " for " + name);
    return *v;
  };
  g.initCall = find("zavik_call_init");
  g.exitCall = find("zavik_call_exit");
  g.halt = find("zavik_halt");
  g.results = find("results");
  if (const auto strings = syms.Find("strings")) g.strings = *strings;
  return g;
}

struct PlayerRun {
  double seconds = 0;
  int64_t instructions = 0;
  std::vector<uint8_t> data;
};

// What a run sets up before it starts: nothing, or breakpoints that never hit.
using Setup = std::function<void(Player&)>;
void NoSetup(Player&) {}

// A fresh player loads the image through its start-up, then runs the bare loop until the
// program has ended (AppExit) or waits in the start-up's final loop.
PlayerRun RunOnPlayer(const Guest& g, Setup setup = NoSetup) {
  HeadlessHost host;
  host.messages = nullptr;
  Player p(host, "zavik-run", g.image);
  p.Start();
  if (p.Ended()) Fail("the player did not load " + g.image + ": " + p.EndReason());
  setup(p);
  PlayerRun run;
  const auto start = Clock::now();
  while (!p.Ended() && p.cpu.EIP != g.halt && p.con.Check1[TEmu]) p.Enter([&] { p.cpu.Run(Chunk); });
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!p.Ended() && p.cpu.EIP != g.halt) Fail(g.name + " stopped in the player at " + std::to_string(p.cpu.EIP) + ":\n" + p.con.Log.Text());
  if (p.dbg.LastHit()) Fail(g.name + ": a breakpoint of the benchmark hit");
  run.instructions = p.cpu.InstrCount;
  run.data.assign(p.cpu.DataMemory.bytes.begin(), p.cpu.DataMemory.bytes.begin() + p.cpu.DataMemory.size);
  return run;
}

double NativeSeconds() {
  uint32_t out[BENCH_RESULT_WORDS] = {0};
  const auto start = Clock::now();
  bench_c_workload(out, BENCH_ROUNDS);
  const double s = std::chrono::duration<double>(Clock::now() - start).count();
  volatile uint32_t sink = out[0];
  (void)sink;
  return s;
}

struct Figures {
  int64_t instructions = 0;
  double ours = 0, unicorn = 0, native = 0;  // best seconds
};

double Mips(int64_t instructions, double seconds) { return seconds > 0 ? instructions / seconds / 1e6 : 0; }

Figures Measure(const Guest& g, int runs, bool native) {
  Figures f;
  std::vector<uint8_t> ourData;
  for (int i = 0; i < runs; ++i) {
    PlayerRun r = RunOnPlayer(g);
    if (i == 0 || r.seconds < f.ours) f.ours = r.seconds;
    f.instructions = r.instructions;
    ourData = std::move(r.data);
  }
  if (UnicornAvailable()) {
    for (int i = 0; i < runs; ++i) {
      const UnicornRun u = RunOnUnicorn(g.bytes, g.initCall, g.exitCall);
      if (!u.ok) Fail(g.name + " on Unicorn: " + u.error);
      if (std::memcmp(u.data.data() + g.results, ourData.data() + g.results, 4 * BENCH_RESULT_WORDS) != 0)
        Fail(g.name + ": Unicorn and the player disagree on the results");
      if (i == 0 || u.seconds < f.unicorn) f.unicorn = u.seconds;
    }
  }
  if (native)
    for (int i = 0; i < runs; ++i) {
      const double s = NativeSeconds();
      if (i == 0 || s < f.native) f.native = s;
    }
  return f;
}

// A code breakpoint and a command-code breakpoint that never hit: the loop looks at the
// code breakpoints before every instruction.
void SetBreakpoints(Player& p) {
  p.dbg.AddCode(p.cpu.CodeMemory.size - 1);  // the image's last byte: data, never run
  p.dbg.AddApi(0xFFFF0000);
}

// The stack size bench_c_workload is built with (CMakeLists.txt).
constexpr uint32_t WorkloadStack = 0x8000;

// A watchpoint on a global the workload only reads, set once the start-up has copied the
// data image over it: the direct write paths keep all of data memory above it, where the
// workload writes.
Setup WatchAGlobal(const Guest& g) {
  return [&g](Player& p) {
    while (p.cpu.EIP != g.initCall && !p.Ended()) p.Enter([&] { p.cpu.Run(1); });
    p.dbg.AddWatch(g.strings, 4);
  };
}

// A watchpoint at the bottom of the stack, which the workload never reaches: between its
// globals and its stack, both written all the time, so the direct write paths keep only the
// larger side (the globals) and every stack write takes the memory rules.
void WatchTheStackBottom(Player& p) { p.dbg.AddWatch(p.cpu.DataMemory.size - WorkloadStack + 16, 4); }

// Thousands of each kind that never hit: code breakpoints past the code, command codes no
// list gives, and watchpoints over the stack's bottom (see WatchTheStackBottom), armed at
// once as zavik-run arms its command line's breakpoints. The lookups must not grow with
// the count.
void ManyBreakpoints(Player& p) {
  constexpr uint32_t Many = 5000;
  const uint32_t bottom = p.cpu.DataMemory.size - WorkloadStack + 16;
  const Breakpoints::ArmOnce once(p.dbg);
  for (uint32_t i = 0; i < Many; ++i) {
    p.dbg.AddCode(p.cpu.CodeMemory.size + 4 * i);
    p.dbg.AddApi(0xFFFF0000 + i);
    p.dbg.AddWatch(bottom + i % 4, 1);
  }
}

// The best times of runs without breakpoints and with the setup, interleaved.
struct Pair {
  int64_t instructions = 0;
  double plain = 0, armed = 0;
};

Pair MeasureArmed(const Guest& g, int runs, Setup setup) {
  Pair f;
  for (int i = 0; i < runs; ++i) {
    const PlayerRun plain = RunOnPlayer(g);
    const PlayerRun armed = RunOnPlayer(g, setup);
    if (armed.instructions != plain.instructions) Fail(g.name + ": breakpoints changed the run");
    if (i == 0 || plain.seconds < f.plain) f.plain = plain.seconds;
    if (i == 0 || armed.seconds < f.armed) f.armed = armed.seconds;
    f.instructions = plain.instructions;
  }
  return f;
}

void PrintArmed(const char* name, const Pair& f) {
  const double plain = Mips(f.instructions, f.plain);
  const double armed = Mips(f.instructions, f.armed);
  std::printf("RESULT %s ours_mips=%.0f ratio=%.3f\n", name, armed, plain > 0 ? armed / plain : 0);
}

void Print(const char* name, const Figures& f, bool native) {
  std::printf("%-12s %12lld instructions  ours %8.1f MIPS (%.3f s)", name, static_cast<long long>(f.instructions),
              Mips(f.instructions, f.ours), f.ours);
  if (UnicornAvailable()) std::printf("  unicorn %8.1f MIPS (%.3f s)", Mips(f.instructions, f.unicorn), f.unicorn);
  if (native) std::printf("  native %8.1f MIPS (%.4f s)", Mips(f.instructions, f.native), f.native);
  std::printf("\n");
}

// qemu-i386's MIPS on the workload's static i386 build ("none" without qemu or the build).
std::string QemuMips(int64_t instructions, int runs) {
  const std::optional<std::string> qemu = FindQemu();
  if (!qemu) return "none";
  std::string error;
  const std::optional<double> seconds = QemuSeconds(*qemu, ZAVIK_BENCH_STATIC_I386, runs, error);
  if (!seconds) {
    std::fprintf(stderr, "zavik-bench: %s\n", error.c_str());
    return "none";
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", Mips(instructions, *seconds));
  return text;
}

void PrintCWorkload(const Figures& work, int runs) {
  std::printf("RESULT c_workload ours_mips=%.0f unicorn_mips=%.0f qemu_mips=%s native_mips=%.0f\n",
              Mips(work.instructions, work.ours), Mips(work.instructions, work.unicorn),
              QemuMips(work.instructions, runs).c_str(), Mips(work.instructions, work.native));
}

struct LogFigures {
  double entriesPerSecond = 0, bytesPerEntry = 0, worstTickMs = 0;
};

LogFigures MeasureLog() {
  constexpr size_t Entries = 3000000;
  const std::string image = std::string(ZAVIK_BENCH_DIR) + "/bench_cmp_loop.bin";
  HeadlessHost host;
  host.messages = nullptr;
  Player p(host, "zavik-run", image);
  p.Start();
  if (p.Ended()) Fail("the player did not load " + image + ": " + p.EndReason());
  p.con.Set(TCmp, true);
  LogFigures f;
  const auto start = Clock::now();
  while (p.con.Log.LineCount() < Entries) {
    const auto tick = Clock::now();
    p.Timer1();
    f.worstTickMs = std::max(f.worstTickMs, std::chrono::duration<double, std::milli>(Clock::now() - tick).count());
    if (p.Ended() || !p.con.Check1[TEmu]) Fail("the compare loop stopped:\n" + p.con.Log.Line(0));
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const auto entries = static_cast<double>(p.con.Log.LineCount());
  f.entriesPerSecond = entries / seconds;
  f.bytesPerEntry = static_cast<double>(p.con.Log.MemoryBytes()) / entries;
  return f;
}

// The median of each figure over `runs` runs (at least three): a worst tick is the
// figure a busy machine disturbs most.
LogFigures MedianLog(int runs) {
  std::vector<LogFigures> all;
  for (int i = 0; i < std::max(3, runs); ++i) all.push_back(MeasureLog());
  auto median = [&](double LogFigures::*field) {
    std::vector<double> v;
    for (const LogFigures& f : all) v.push_back(f.*field);
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  return {median(&LogFigures::entriesPerSecond), median(&LogFigures::bytesPerEntry), median(&LogFigures::worstTickMs)};
}

}  // namespace
}  // namespace zavik::bench

int main(int argc, char** argv) {
  using namespace zavik::bench;
  if (argc > 1 && std::string(argv[1]) == "--c-workload-once") {
    const Guest g = LoadGuest("bench_c_workload");
    const PlayerRun r = RunOnPlayer(g);
    std::printf("RESULT c_workload_once ours_mips=%.1f\n", Mips(r.instructions, r.seconds));
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "--alu-loop-once") {  // [legacy]: the legacy image
    const bool legacy = argc > 2 && std::string(argv[2]) == "legacy";
    const PlayerRun r = RunOnPlayer(LoadGuest(legacy ? "bench_alu_loop_legacy" : "bench_alu_loop"));
    std::printf("RESULT alu_loop%s_once ours_mips=%.1f\n", legacy ? "_legacy" : "", Mips(r.instructions, r.seconds));
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "--reverse-step") {
    PrintReverseStepResult(50);
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "--web-once") {
    const Guest g = LoadGuest("bench_c_workload");
    const PlayerRun r = RunOnPlayer(g);
    PrintWebResult(g.image, g.halt, Mips(r.instructions, r.seconds));
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "--fpu-once") {
    PrintFpuResult(3);
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "--c-workload") {
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const Figures work = Measure(LoadGuest("bench_c_workload"), runs, true);
    PrintCWorkload(work, runs);
    return 0;
  }
  if (argc > 2 && std::string(argv[1]) == "--against") {
    const Guest g = LoadGuest("bench_c_workload");
    const int pairs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 15;
    std::vector<uint8_t> results;  // this build's, which Unicorn's must equal
    int64_t instructions = 0;      // the workload's count, for Unicorn's figure too
    const OwnRuns own{
        [&] {
          const PlayerRun r = RunOnPlayer(g);
          results.assign(r.data.begin() + g.results, r.data.begin() + g.results + 4 * BENCH_RESULT_WORDS);
          instructions = r.instructions;
          return Mips(r.instructions, r.seconds);
        },
        [&]() -> std::optional<double> {
          if (!UnicornAvailable()) return std::nullopt;
          const UnicornRun u = RunOnUnicorn(g.bytes, g.initCall, g.exitCall);
          if (!u.ok) Fail(g.name + " on Unicorn: " + u.error);
          if (std::memcmp(u.data.data() + g.results, results.data(), results.size()) != 0)
            Fail(g.name + ": Unicorn and the player disagree on the results");
          return Mips(instructions, u.seconds);
        }};
    return PrintAgainstOld(argv[2], pairs, own) ? 0 : 1;
  }
  if (argc > 1 && std::string(argv[1]) == "--thirdparty-once") {
    PrintThirdPartyResult(1);
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "--trace") {
    PrintTraceResult(LoadGuest("bench_c_workload").image, argc > 2 ? std::max(1, std::atoi(argv[2])) : 3);
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "--soak") {
    Soak(FullSoakTicks);
    return 0;
  }
  if (argc > 2 && std::string(argv[1]) == "--soak-ticks") {
    Soak(std::max(1L, std::atol(argv[2])), argc > 3 ? std::max(0.0, std::atof(argv[3])) : 0);
    return 0;
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const Guest c = LoadGuest("bench_c_workload");
  const Guest alu = LoadGuest("bench_alu_loop");
  if (!UnicornAvailable()) std::printf("(built without Unicorn: its figures are 0)\n");
  const Figures loop = Measure(alu, runs, false);
  Print("alu_loop", loop, false);
  const Figures work = Measure(c, runs, true);
  Print("c_workload", work, true);
  PrintCWorkload(work, runs);
  PrintThirdPartyResult(runs);
  PrintWebResult(c.image, c.halt, Mips(work.instructions, work.ours));
  PrintFpuResult(runs);
  PrintTraceResult(c.image, runs);
  PrintDrawResult(std::max(50, 10 * runs));
  PrintReverseStepResult(10 * runs);
  const LogFigures log = MedianLog(runs);
  std::printf("RESULT log entries_per_s=%.0f bytes_per_entry=%.1f worst_tick_ms=%.2f\n", log.entriesPerSecond,
              log.bytesPerEntry, log.worstTickMs);
  const DesktopCmpFigures desk = MeasureDesktopCmp(std::string(ZAVIK_BENCH_DIR) + "/bench_cmp_loop.bin", 3, 2.0);
  std::printf("RESULT desktop_cmp off_ips=%.0f on_ips=%.0f ratio=%.3f log_lines=%zu\n", desk.offIps, desk.onIps,
              desk.offIps > 0 ? desk.onIps / desk.offIps : 0, desk.logLines);
  // With breakpoints set, beside runs without, each pair run one after the other.
  PrintArmed("c_workload_break", MeasureArmed(c, runs, SetBreakpoints));
  PrintArmed("c_workload_watch", MeasureArmed(c, runs, WatchAGlobal(c)));
  PrintArmed("c_workload_watch_stack", MeasureArmed(c, runs, WatchTheStackBottom));
  PrintArmed("c_workload_many_breaks", MeasureArmed(c, runs, ManyBreakpoints));
  Soak(QuickSoakTicks);
  return 0;
}
