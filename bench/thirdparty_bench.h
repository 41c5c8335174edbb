// The "RESULT thirdparty_workload" line: zlib, bzip2 and stb_image built with the C SDK as
// profile images (the O2 guests of tests/thirdparty: a round trip through each compressor,
// a PNG decoded and drawn), each run to its end by the player's ticks at the budget "max",
// system calls and debug output included: the MIPS of each (its instructions, the 64-bit
// total, over the best time of the runs) and of the three together. A guest that is not
// built (its sources are not installed) is "none".
#pragma once

namespace zavik::bench {

void PrintThirdPartyResult(int runs);

}  // namespace zavik::bench
