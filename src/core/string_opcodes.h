// What the execution loop needs to know about the string instructions.
#pragma once

#include <cstdint>

namespace zavik {

// 0xA4-0xA7 and 0xAA-0xAF: the opcodes a repeat prefix applies to.
inline bool IsStringOpcode(uint8_t opcode) {
  return (opcode >= 0xA4 && opcode <= 0xA7) || (opcode >= 0xAA && opcode <= 0xAF);
}

}  // namespace zavik
