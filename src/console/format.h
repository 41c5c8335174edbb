// The fixed formats of the console: hexadecimal fields, the register dump and the
// comparison trace.
#pragma once

#include <cstdint>
#include <string>

#include "core/hex.h"

namespace zavik {

struct System;

// The lines of the comparison trace, appended to `out`: "CMP " H8(a) "," H8(b) "→"
// H8(result), and "EFL: 3" H3(flags) "(CF:..,ZF:..,SF:..,OF:..)" " at " H8(list) " IPS:"
// count, of the flags AluSub left.
void AppendComparisonLine(std::string& out, uint32_t a, uint32_t b, uint32_t result);
void AppendFlagsLine(std::string& out, uint32_t flags, uint32_t list, int32_t count);

// The six-line register dump headed by `message`.
std::string RegisterDump(const System& p, const std::string& message);
// Prepends the register dump headed by `message` to the log.
void LogWithRegisters(System& p, const std::string& message);
// The comparison trace of AluSub: prepends the flags line, then the comparison line,
// then lets the host process pending events once.
void CompareTrace(System& p, uint32_t a, uint32_t b, uint32_t result);
// The "EIP?" listing of the last 128 instruction addresses (begins with a line break).
std::string EipListing(const System& p);

}  // namespace zavik
