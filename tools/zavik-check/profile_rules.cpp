#include "profile_rules.h"

#include "core/decoder.h"
#include "core/instructions/i386/i386.h"

namespace zavik::check {

bool HasProfileMarker(std::span<const uint8_t> code) {
  return code.size() >= 16 && code[12] == 0x5A && code[13] == 0x76 && code[14] == 0x50 && code[15] == 0x01;
}

// The profile's own dispatch tables decide: an opcode whose handler is the invalid-opcode
// stop is refused, as is the address-size prefix, which ends the run.
bool Refused80386(const Disassembly& d) {
  if (d.problem.starts_with("truncated") || d.problem == "outside the code") return true;
  const uint32_t shown = d.length < d.bytes.size() ? d.length : static_cast<uint32_t>(d.bytes.size());
  uint32_t i = 0;
  for (; i < shown && IsPrefixByte(d.bytes[i]); ++i)
    if (d.bytes[i] == 0x67) return true;
  if (i >= shown) return true;
  const uint8_t opcode = d.bytes[i];
  if (opcode == 0x0F) return i + 1 >= shown || I386TwoByteHandler(d.bytes[i + 1]) == &i386::InvalidOpcode;
  return I386HandlerTable[opcode] == &i386::InvalidOpcode;
}

}  // namespace zavik::check
