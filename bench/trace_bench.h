// The "RESULT trace" line: zavik-run's --trace on the C workload, run as zavik-run runs it
// (ticks of the default budget, a line per instruction into a file) until the trace holds
// 2,000,000 lines: the lines a second, the megabytes a second written, and the slowdown
// against the same ticks run untraced (the best times of interleaved runs).
#pragma once

#include <string>

namespace zavik::bench {

void PrintTraceResult(const std::string& image, int runs);

}  // namespace zavik::bench
