// The text of an x87 instruction (escape opcodes 0xD8-0xDF) as objdump spells it in Intel
// syntax, with the sizes of memory operands written as the rest of the disassembler
// writes them ("dword [esi]", "qword [esi]", "tword [esi]").
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zavik {

// `memory` is the operand's text ("[ebx+0x10]") for mod 0-2. Nothing for an encoding the
// 387 does not define (nor the undocumented aliases and the SSE3 FISTTP).
std::optional<std::string> X87Text(uint8_t opcode, uint8_t modrm, const std::string& memory);

}  // namespace zavik
