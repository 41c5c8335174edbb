// Runs a ZAVIK image built with the C SDK on Unicorn: code memory at its own linear base
// (CS's base), data memory at linear 0 (DS, ES and SS flat), segments from a small GDT.
// The two far calls of the start-up (library init and exit) are stepped over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zavik::bench {

struct UnicornRun {
  bool ok = false;
  std::string error;
  double seconds = 0;              // the whole run, start-up included
  std::vector<uint8_t> data;       // data memory at the end
};

// `initCall` and `exitCall` are the code offsets of the start-up's two far calls.
UnicornRun RunOnUnicorn(const std::vector<uint8_t>& image, uint32_t initCall, uint32_t exitCall);

bool UnicornAvailable();

}  // namespace zavik::bench
