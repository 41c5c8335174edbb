/*
 * Builds normalized extended reals from integers and packed BCD, and moves 64- and 80-bit values
 * through guest memory as dword and word accesses, low part first. BCD digits are summed into an
 * integer and take the integer path, and the 80-bit accessors build on the qword ones. No
 * exception flags arise here.
 */
#include "core/fpu/formats.h"

#include <bit>

#include "core/operand.h"

namespace zavik::fpu {

Float80 FromInteger(int64_t v) {
  if (v == 0) return PositiveZero;
  const bool negative = v < 0;
  // Negated as unsigned, so the most negative value yields 2^63 without signed overflow.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  // Zero has returned already, since its count of 64 would be an invalid shift. For -5 the shift
  // is 61, giving exponent 16385 and mantissa 0xA000000000000000.
  const int shift = std::countl_zero(magnitude);
  const auto exponent = static_cast<uint16_t>(ExponentBias + 63 - shift);
  return {magnitude << shift, static_cast<uint16_t>(exponent | (negative ? 0x8000 : 0))};
}

Float80 FromBcd(uint64_t low, uint16_t high) {
  const uint64_t digits72High = high & 0xFF;  // digits 17 and 16
  int64_t value = 0;
  for (int d = 1; d >= 0; --d) value = value * 10 + static_cast<int64_t>((digits72High >> (4 * d)) & 0xF);
  for (int d = 15; d >= 0; --d) value = value * 10 + static_cast<int64_t>((low >> (4 * d)) & 0xF);
  Float80 v = FromInteger(value);
  if (high & 0x8000) v.signExp |= 0x8000;  // -0 keeps its sign
  return v;
}

uint64_t ReadQword(const Cpu& m, int32_t selector, uint32_t offset) {
  const uint64_t low = ReadMemory<DwordWidth>(m, selector, offset);
  const uint64_t high = ReadMemory<DwordWidth>(m, selector, offset + 4);
  return low | (high << 32);
}

void WriteQword(Cpu& m, int32_t selector, uint32_t offset, uint64_t v) {
  WriteMemory<DwordWidth>(m, selector, offset, static_cast<uint32_t>(v));
  WriteMemory<DwordWidth>(m, selector, offset + 4, static_cast<uint32_t>(v >> 32));
}

Float80 ReadExtended(const Cpu& m, int32_t selector, uint32_t offset) {
  return {ReadQword(m, selector, offset), static_cast<uint16_t>(ReadMemory<WordWidth>(m, selector, offset + 8))};
}

void WriteExtended(Cpu& m, int32_t selector, uint32_t offset, const Float80& v) {
  WriteQword(m, selector, offset, v.mantissa);
  WriteMemory<WordWidth>(m, selector, offset + 8, v.signExp);
}

}  // namespace zavik::fpu
