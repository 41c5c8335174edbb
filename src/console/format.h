// The fixed formats of the console: hexadecimal fields, the register dump and the
// comparison trace.
#pragma once

#include <cstdint>
#include <string>

namespace zavik {

struct Player;

// Upper-case hexadecimal of the value's 32-bit two's complement, left-padded with zeros
// to `digits` and cut to its last `digits` characters.
std::string Hex(uint32_t value, int digits);
// Lower-case hexadecimal without padding.
std::string HexLower(uint32_t value);
// Upper-case hexadecimal without padding.
std::string HexPlain(uint32_t value);
// Decimal, zero-padded to `digits` and cut to its last `digits` characters.
std::string DecPadded(int64_t value, int digits);
// Bytes as 2-digit upper-case hexadecimal numbers without separators.
std::string HexBytes(const uint8_t* bytes, int count);

// The lines of the comparison trace, appended to `out`: "CMP " H8(a) "," H8(b) "→"
// H8(result), and "EFL: 3" H3(flags) "(CF:..,ZF:..,SF:..,OF:..)" " at " H8(list) " IPS:"
// count, of the flags AluSub left.
void AppendComparisonLine(std::string& out, uint32_t a, uint32_t b, uint32_t result);
void AppendFlagsLine(std::string& out, uint32_t flags, uint32_t list, int32_t count);

// The six-line register dump headed by `message`.
std::string RegisterDump(const Player& p, const std::string& message);
// Prepends the register dump headed by `message` to the log.
void LogWithRegisters(Player& p, const std::string& message);
// The comparison trace of AluSub: prepends the flags line, then the comparison line,
// then lets the host process pending events once.
void CompareTrace(Player& p, uint32_t a, uint32_t b, uint32_t result);
// The "EIP?" listing of the last 128 instruction addresses (begins with a line break).
std::string EipListing(const Player& p);

}  // namespace zavik
