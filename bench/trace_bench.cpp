/*
 * Measures what the instruction trace costs. A traced run goes on until the trace is full and
 * reports how many ticks that took; untraced runs then repeat exactly that many ticks, so both
 * times cover the same guest work. The fastest run of each kind enters the result line, and a
 * failure on the way ends the program with status 1.
 */
#include "trace_bench.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/cpu.h"
#include "host/headless/headless_host.h"
#include "host/headless/runner_trace.h"
#include "session/player.h"

namespace zavik::bench {

namespace {

constexpr long Lines = 2'000'000;

struct TraceRun {
  double seconds = 0;
  long ticks = 0;
  uint64_t instructions = 0;
  uintmax_t bytes = 0;
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "zavik-bench: %s\n", what.c_str());
  std::exit(1);
}

// Ticks from the start, traced into `path` until the limit of lines; with `ticks` set,
// that many ticks untraced instead.
TraceRun RunTicks(const std::string& image, const std::string& path, long ticks) {
  HeadlessHost host;
  host.messages = nullptr;
  host.keepRecords = false;  // as zavik-run has it
  Player p(host, "zavik-run", image);
  p.con.Output.listener = [](uint8_t) {};
  p.Start();
  if (p.Ended()) Fail("the player did not load " + image + ": " + p.EndReason());
  TraceRun run;
  // Zero ticks selects the traced run. The count it returns is at least 1, so passing it back in
  // gives an untraced run.
  const bool traced = ticks == 0;
  const auto start = std::chrono::steady_clock::now();
  {
    InstructionTrace trace;
    if (traced) {
      if (const std::string error = trace.Open(path, Lines); !error.empty()) Fail(error);
      p.observer = &trace;
    }
    // The trace is checked for being full only between ticks, so the run stops on a whole tick
    // that the untraced run can reproduce.
    while (!p.Ended() && (traced ? !trace.Full() : run.ticks < ticks)) {
      trace.SetTick(run.ticks);
      p.Timer1();
      ++run.ticks;
    }
    // The trace dies at the end of this block while the player lives on, so the pointer to it has
    // to go first. Its closing writes fall before the clock is read and count as tracing time.
    p.observer = nullptr;
  }  // the trace's last lines are written
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (traced && p.Ended()) Fail(image + " ended before " + std::to_string(Lines) + " lines of trace");
  run.instructions = p.cpu.InstrTotal;
  if (traced) run.bytes = std::filesystem::file_size(path);
  return run;
}

}  // namespace

void PrintTraceResult(const std::string& image, int runs) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("zavik-bench-trace-" + std::to_string(getpid()) + ".txt")).string();
  TraceRun best, plain;
  // The untraced run takes a few milliseconds: it runs several times a round.
  constexpr int PlainRuns = 5;
  for (int i = 0; i < runs; ++i) {
    const TraceRun t = RunTicks(image, path, 0);
    if (i == 0 || t.seconds < best.seconds) best = t;
    for (int j = 0; j < PlainRuns; ++j) {
      const TraceRun u = RunTicks(image, path, t.ticks);
      // Equal ticks must give equal instruction counts; otherwise the two times would not be
      // comparable.
      if (u.instructions != t.instructions) Fail("the trace changed the run of " + image);
      if ((i == 0 && j == 0) || u.seconds < plain.seconds) plain = u;
    }
  }
  std::filesystem::remove(path);
  std::printf("RESULT trace ours_lines_per_s=%.0f mb_per_s=%.1f slowdown=%.1f (%ld lines, %llu instructions)\n",
              static_cast<double>(Lines) / best.seconds, static_cast<double>(best.bytes) / best.seconds / 1e6,
              plain.seconds > 0 ? best.seconds / plain.seconds : 0, Lines,
              static_cast<unsigned long long>(best.instructions));
}

}  // namespace zavik::bench
