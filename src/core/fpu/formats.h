// The memory formats of the x87 that convert exactly, without the kernel: integers and
// packed BCD into extended reals, and the 64- and 80-bit values in guest memory.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/fpu/float80.h"

namespace zavik::fpu {

// The extended real of a signed integer (every one of up to 64 bits is exact).
Float80 FromInteger(int64_t v);
// The extended real of an 18-digit packed BCD (bits 0-71 the digits, bit 79 the sign).
// Digits above 9 count by their value, as the 387 does with them.
Float80 FromBcd(uint64_t low, uint16_t high);

// Guest memory at selector:offset, little-endian.
uint64_t ReadQword(const Cpu& m, int32_t selector, uint32_t offset);
void WriteQword(Cpu& m, int32_t selector, uint32_t offset, uint64_t v);
Float80 ReadExtended(const Cpu& m, int32_t selector, uint32_t offset);
void WriteExtended(Cpu& m, int32_t selector, uint32_t offset, const Float80& v);

}  // namespace zavik::fpu
