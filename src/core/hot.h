// Marks the small helpers of the instruction handlers' hot path that must be inlined into
// every handler: operand access, memory fast paths and flag arithmetic, and the width
// lambdas of WithWidth. ZAVIK_INTERNAL marks the dispatch tables, which only the player's
// own code reads, so that the loop addresses them directly rather than through the table
// of shared symbols.
#pragma once

#if defined(__GNUC__)
#define ZAVIK_HOT inline __attribute__((always_inline))
#define ZAVIK_HOT_LAMBDA __attribute__((always_inline))
#define ZAVIK_INTERNAL __attribute__((visibility("hidden")))
#else
#define ZAVIK_HOT inline
#define ZAVIK_HOT_LAMBDA
#define ZAVIK_INTERNAL
#endif
