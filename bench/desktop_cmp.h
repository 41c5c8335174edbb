// The desktop player's paced speed with the comparison trace on and off.
#pragma once

#include <string>

namespace zavik::bench {

struct DesktopCmpFigures {
  double offIps = 0, onIps = 0;  // guest instructions a second, medians
  size_t logLines = 0;           // in the log at the end
};

// Runs `image` in the desktop player (offscreen, the console shown) for `rounds` pairs of
// `seconds` with "cmp" off, then on, and gives the medians of each.
DesktopCmpFigures MeasureDesktopCmp(const std::string& image, int rounds, double seconds);

}  // namespace zavik::bench
