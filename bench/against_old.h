// zavik-bench --against OLD [PAIRS]: the C workload on this build, on an older build of
// zavik-bench (its --c-workload-once, a process of its own) and on Unicorn, interleaved in
// one run: each pair runs the old build, then this one, then Unicorn, one after the other,
// so that the machine's load falls on all alike. Prints each pair, then the medians of
// the figures and of the ratios:
//   RESULT c_workload_against old_mips=... ours_mips=... unicorn_mips=... ratio_old=... ratio_unicorn=...
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zavik::bench {

// One run of each: the MIPS of this build's run, and of Unicorn's (nullopt without it).
struct OwnRuns {
  std::function<double()> ours;
  std::function<std::optional<double>()> unicorn;
};

// Runs `pairs` interleaved pairs against the zavik-bench at `oldBench`; false (with a
// message on stderr) when the old build does not run or gives no figure.
bool PrintAgainstOld(const std::string& oldBench, int pairs, const OwnRuns& own);

}  // namespace zavik::bench
