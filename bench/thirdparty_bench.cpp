/*
 * Times three guest programs and prints one result line in MIPS. Each run loads the guest into a
 * fresh headless player and ticks it until it ends; only an end with status 0 counts. The fastest
 * run gives the guest's figure, and the sums over those best runs give the combined one. A missing
 * or failed guest turns the combined figure into "none", while the others still show theirs.
 */
#include "thirdparty_bench.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/cpu.h"
#include "host/headless/headless_host.h"
#include "session/player.h"

namespace zavik::bench {

namespace {

// More ticks than any of the three needs at "max" (each ends within a few hundred).
constexpr long TickLimit = 100000;

struct GuestRun {
  bool ok = false;
  double seconds = 0;
  uint64_t instructions = 0;
};

GuestRun RunToTheEnd(const std::string& image) {
  HeadlessHost host;
  host.messages = nullptr;
  Player p(host, "zavik-run", image);
  p.con.Output.listener = [](uint8_t) {};
  p.Start();
  GuestRun run;
  if (p.Ended()) return run;
  // Set before the clock starts, so that start-up is not timed and the timed ticks run with the
  // largest budget.
  p.cpu.TickBudget = MaxTickBudget;
  const auto start = std::chrono::steady_clock::now();
  for (long tick = 0; tick < TickLimit && !p.Ended(); ++tick) p.Timer1();
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A guest still running when the tick limit is reached fails here too.
  run.ok = p.Ended() && p.ExitStatus() == 0;
  run.instructions = p.cpu.InstrTotal;
  return run;
}

double Mips(uint64_t instructions, double seconds) {
  return seconds > 0 ? static_cast<double>(instructions) / seconds / 1e6 : 0;
}

}  // namespace

void PrintThirdPartyResult(int runs) {
  struct Program {
    const char* field;
    const char* guest;
  };
  constexpr Program programs[] = {{"zlib", "zlib_roundtrip_O2"}, {"bzip2", "bzip2_roundtrip_O2"}, {"stb", "stb_png_O2"}};
  std::string fields;
  uint64_t allInstructions = 0;
  double allSeconds = 0;
  bool all = true;
  for (const Program& program : programs) {
    const std::string image = std::string(ZAVIK_THIRDPARTY_GUESTS) + "/" + program.guest + ".bin";
    GuestRun best;
    if (std::filesystem::exists(image)) {
      for (int i = 0; i < runs; ++i) {
        const GuestRun r = RunToTheEnd(image);
        if (!r.ok) {
          std::fprintf(stderr, "zavik-bench: %s did not end in order\n", image.c_str());
          // Drops an earlier good run as well: one failure makes the whole guest "none".
          best.ok = false;
          break;
        }
        if (!best.ok || r.seconds < best.seconds) best = r;
      }
    }
    if (!best.ok) {
      fields += std::string(" ") + program.field + "_mips=none";
      all = false;
      continue;
    }
    char text[64];
    std::snprintf(text, sizeof text, " %s_mips=%.0f", program.field, Mips(best.instructions, best.seconds));
    fields += text;
    allInstructions += best.instructions;
    allSeconds += best.seconds;
  }
  if (all) {
    // Total instructions over total time, not a mean: 100 million in 1 s and 100 million in 0.5 s
    // give 133 MIPS, not 150.
    std::printf("RESULT thirdparty_workload ours_mips=%.0f%s instructions=%llu\n", Mips(allInstructions, allSeconds),
                fields.c_str(), static_cast<unsigned long long>(allInstructions));
  } else {
    std::printf("RESULT thirdparty_workload ours_mips=none%s\n", fields.c_str());
  }
}

}  // namespace zavik::bench
