// The "RESULT fpu_workload" line: a float kernel in a profile image (x87 code: loads,
// square roots, sines, divides, stores), run by the player's bare instruction loop and by
// Unicorn on the same bytes: the MIPS of each (the player's instruction count divided by
// each one's time, the best of the runs) and whether their results are bit-identical
// (Unicorn computes FSIN in double precision, so they need not be).
#pragma once

namespace zavik::bench {

void PrintFpuResult(int runs);

}  // namespace zavik::bench
