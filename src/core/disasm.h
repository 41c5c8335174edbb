// The disassembler of the instruction subset the player runs, in Intel syntax as nasm
// writes it. Which first and second opcode bytes run comes from the interpreter's own
// dispatch tables; the forms a handler refuses (see disasm_rules.cpp) come out as
// "(unsupported: what)", with a hint at what to write instead.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/profile.h"

namespace zavik {

// How control leaves an instruction, for walking code.
enum class Flow {
  Next,      // on to the following instruction
  Jump,      // to `target` only
  Branch,    // to `target` or on (conditional jumps, loops)
  Call,      // to `target`, then back to the following instruction
  Indirect,  // to an address known only at run time (jmp/call through a register or memory)
  Return,    // to an address on the stack
  Stop,      // nothing after it is reached from here (halt, an unsupported encoding)
};

// True for the bytes that prefix an instruction (segment, operand size, address size,
// repeat): each runs as an instruction of its own.
inline bool IsPrefixByte(uint8_t b) {
  return b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0x64 || b == 0x65 || b == 0x66 || b == 0x67 ||
         b == 0xF2 || b == 0xF3;
}

struct Disassembly {
  uint32_t address = 0;
  uint32_t length = 0;             // bytes, prefixes included; at least 1
  std::array<uint8_t, 16> bytes{};  // the first min(length, 16)
  std::string text;                // "mov eax, [ebx+0x10]" or "(unsupported: ...)"
  bool supported = true;
  std::string problem;  // for an unsupported one: what the player does not run
  std::string advice;   // for an unsupported one: what to write instead
  Flow flow = Flow::Next;
  std::optional<uint32_t> target;  // of a direct jump, branch or call
  bool gateCall = false;           // a far call through a system-call gate

  // "8B 43 10": the bytes in upper-case hexadecimal.
  std::string BytesText() const;
};

// Disassembles the instruction at `address` of `code` (a code memory image). Bytes past
// the end of `code` make the instruction unsupported ("truncated"). What is unsupported
// follows the profile's rules: the legacy subset's, or for the 80386 profile only what the
// 80386 refuses.
Disassembly Disassemble(std::span<const uint8_t> code, uint32_t address, Profile profile = Profile::Legacy);

}  // namespace zavik
