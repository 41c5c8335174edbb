// The web line of zavik-bench: the C workload on the player built for web browsers, run
// once in headless Chromium (bench/web_bench.mjs), beside the native build's figure.
#pragma once

#include <cstdint>
#include <string>

namespace zavik::bench {

// Prints "RESULT web c_workload ..." with the ratio of the browser's MIPS to `nativeMips`;
// a note instead when the browser build is not configured or does not run.
void PrintWebResult(const std::string& image, uint32_t halt, double nativeMips);

}  // namespace zavik::bench
