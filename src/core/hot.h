// Marks the small helpers of the instruction handlers' hot path that must be inlined into
// every handler: operand access, memory fast paths and flag arithmetic, and the width
// lambdas of WithWidth.
#pragma once

#if defined(__GNUC__)
#define ZAVIK_HOT inline __attribute__((always_inline))
#define ZAVIK_HOT_LAMBDA __attribute__((always_inline))
#else
#define ZAVIK_HOT inline
#define ZAVIK_HOT_LAMBDA
#endif
