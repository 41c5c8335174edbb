// The soak: a long run of a guest with the log ("LOG" and "signal"), rewind (a state into
// the ring every 50 ticks, as the desktop takes them) and the instruction trace on, to see
// that the player's memory stays flat and how long its worst tick takes.
#pragma once

#include <string>

namespace zavik::bench {

// Prints "RESULT soak demo ..." for `demoTicks` ticks of the demo under scripted random
// input, then "RESULT soak heap ..." for the heap guest run for `heapSeconds` (0: about as
// long as the demo took), each with a line of the resident set size along the run.
// Exits with 1, after a line that says why, when the floor of the resident set of either
// grew by more than 1 MiB over the second half of its run once the log and the rewind ring
// were full, or when the heap guest's count of timer signals stood still over a tenth of
// its run.
void RunSoaks(const std::string& demoImage, const std::string& heapImage, long demoTicks, double heapSeconds = 0);

}  // namespace zavik::bench
