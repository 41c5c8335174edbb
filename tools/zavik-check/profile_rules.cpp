#include "profile_rules.h"

#include <array>

namespace zavik::check {

namespace {

// The second bytes of the two-byte opcodes (0F xx) the 80386 has. 0F 18 to 0F 1F are the
// hint NOPs (the C runtime's ENDBR32 is F3 0F 1E FB): defined as NOPs for the processors
// since, and run as such.
constexpr std::array<bool, 256> TwoByteOpcodes80386 = [] {
  std::array<bool, 256> ok{};
  for (int b : {0x00, 0x01, 0x02, 0x03, 0x06, 0x20, 0x21, 0x22, 0x23, 0x24, 0x26, 0xA0, 0xA1, 0xA3, 0xA4, 0xA5,
                0xA8, 0xA9, 0xAB, 0xAC, 0xAD, 0xAF, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xBA, 0xBB, 0xBC, 0xBD,
                0xBE, 0xBF})
    ok[b] = true;
  for (int b = 0x18; b <= 0x1F; ++b) ok[b] = true;  // hint NOPs
  for (int b = 0x80; b <= 0x9F; ++b) ok[b] = true;  // Jcc rel32, SETcc
  return ok;
}();

}  // namespace

bool HasProfileMarker(std::span<const uint8_t> code) {
  return code.size() >= 16 && code[12] == 0x5A && code[13] == 0x76 && code[14] == 0x50 && code[15] == 0x01;
}

bool Refused80386(const Disassembly& d) {
  if (d.problem.starts_with("truncated") || d.problem == "outside the code") return true;
  const uint32_t shown = d.length < d.bytes.size() ? d.length : static_cast<uint32_t>(d.bytes.size());
  uint32_t i = 0;
  while (i < shown && IsPrefixByte(d.bytes[i])) ++i;
  if (i >= shown) return true;
  const uint8_t opcode = d.bytes[i];
  if (opcode == 0x0F) return i + 1 >= shown || !TwoByteOpcodes80386[d.bytes[i + 1]];
  return opcode == 0xD6 || opcode == 0xF1;  // undocumented on the 80386
}

}  // namespace zavik::check
