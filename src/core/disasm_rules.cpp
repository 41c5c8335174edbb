/*
 * Matches a decoded instruction shape against ordered lists of rules and returns the first match
 * as a problem paired with advice. HandlerRefusal tries one rule common to both opcode maps, then
 * hands over to the one-byte or the two-byte list. ProfileRefusal is a list of its own that shares
 * only the small ModRM helpers, so a change to the legacy rules does not reach it. NoHandler
 * refuses whatever it is given, so its caller must already know that the opcode has no handler.
 */
#include "core/disasm_rules.h"

#include "core/hex.h"

namespace zavik {

namespace {

// Without a ModRM byte this gives 0, so rules that test for a nonzero reg field stay silent. A
// ModRM of 0xE8 gives 5.
int Reg(const EncodingShape& s) { return s.modrm ? (*s.modrm >> 3) & 7 : 0; }
bool RegisterOperand(const EncodingShape& s) { return s.modrm && (*s.modrm >> 6) == 3; }

// Conditions 0xA and 0xB test the parity flag, which the machine does not keep.
bool ParityCondition(uint8_t opcode) { return (opcode & 0xE) == 0xA; }

// The order matters where rules overlap: 0xF7 /5 with a 16-bit operand gets the operand-size
// refusal, not the IMUL one.
std::optional<Refusal> OneByteRefusal(const EncodingShape& s) {
  const uint8_t op = s.opcode;
  const int reg = Reg(s);
  if (op == 0x67) return Refusal{"16-bit addressing (0x67)", "32-bit addresses"};
  if (op == 0x82) return Refusal{"0x82", "the same operation with 0x80 (r/m8, imm8)"};
  if ((op == 0x84 || op == 0x85) && s.operandSize)
    return Refusal{"TEST with a 16-bit operand", "test with 32-bit registers, after movzx"};
  if ((op == 0xF6 || op == 0xF7) && s.operandSize)
    return Refusal{"the 0xF6/0xF7 group with a 16-bit operand", "the 32-bit form, after movzx"};
  if ((op == 0xF6 || op == 0xF7) && reg == 5)
    return Refusal{"IMUL of the accumulator",
                   "imul r32, r/m32 (0x0F 0xAF) or mul; from C, where a signed division by a "
                   "constant becomes this: divide unsigned values, divide by a volatile divisor, or "
                   "build the function with __attribute__((optimize(\"Os\")))"};
  if (op == 0xF6 && reg == 7) return Refusal{"byte IDIV", "cdq, then idiv r/m32"};
  // ParityCondition looks only at bits 1 to 3, so the range test has to come with it: 0x7A and
  // 0x7B match here, but 0x8A would pass the mask as well.
  if (op >= 0x70 && op <= 0x7F && ParityCondition(op))
    return Refusal{"a parity condition", "a test of the bits themselves (parity is not kept)"};
  if ((op == 0x8C || op == 0x8E) && reg > 5)
    return Refusal{"segment register number " + std::to_string(reg), "es, cs, ss, ds, fs or gs"};
  if (op == 0x8F && reg != 0) return Refusal{"0x8F with a reg field other than 0", "pop r/m32 (0x8F /0)"};
  if ((op == 0x9C || op == 0x9D) && s.operandSize)
    return Refusal{op == 0x9C ? "PUSHF with a 16-bit operand" : "POPF with a 16-bit operand",
                   op == 0x9C ? "pushfd" : "popfd"};
  if (op == 0xC8) return Refusal{"ENTER", "push ebp / mov ebp, esp / sub esp, N"};
  if (op == 0xA5 && s.operandSize) return Refusal{"MOVSW", "movsb with twice the count, or movsd"};
  if (op == 0xAF && s.operandSize) return Refusal{"SCASW", "scasb or scasd"};
  if ((op == 0xAC || op == 0xAD) && s.segmentOverride)
    return Refusal{"LODS with a segment override", "lodsb/lodsd from DS, or a mov with the override"};
  const bool incDecGroup = op == 0xFE || op == 0xFF;  // one handler for both widths
  // Only the register form is refused; reg 3 with a memory operand falls through and runs.
  if (incDecGroup && reg == 3 && RegisterOperand(s))
    return Refusal{"CALL FAR with a register operand", "call far through memory (m16:32), or a direct far call"};
  if (incDecGroup && reg == 5) return Refusal{"JMP FAR through memory", "jmp with an immediate far pointer (0xEA)"};
  if (incDecGroup && reg == 7)
    return Refusal{"0xFE/0xFF /7 (marks a compressed image)", "no such instruction exists"};
  return std::nullopt;
}

std::optional<Refusal> TwoByteRefusal(const EncodingShape& s) {
  // The range spans the near conditional jumps (0x80-0x8F) and SETcc (0x90-0x9F), so 0x8A, 0x8B,
  // 0x9A and 0x9B are refused.
  if ((s.opcode >= 0x80 && s.opcode <= 0x9F) && ParityCondition(s.opcode))
    return Refusal{"a parity condition", "a test of the bits themselves (parity is not kept)"};
  return std::nullopt;
}

}  // namespace

std::optional<Refusal> HandlerRefusal(const EncodingShape& s) {
  // All three conditions must hold: the same instruction with a memory source, or without the 0x66
  // prefix, goes on to the rules of its opcode map.
  if (s.operandSize && s.regIsDestWide && RegisterOperand(s))
    return Refusal{"a 16-bit register source in the r/m field", "32-bit registers, or a memory source"};
  return s.twoByte ? TwoByteRefusal(s) : OneByteRefusal(s);
}

std::optional<Refusal> ProfileRefusal(const EncodingShape& s) {
  const uint8_t op = s.opcode;
  const int reg = Reg(s);
  constexpr const char* Instead = "an instruction of the 80386 integer set";
  if (s.twoByte) {
    // The explicit ModRM test is needed because Reg gives 0 for a missing byte, which would
    // otherwise read as /0. The two-byte branch returns either way, so a second byte such as 0x67
    // never meets the one-byte rules below.
    if (op == 0xBA && s.modrm && reg < 4) return Refusal{"0x0F 0xBA /" + std::to_string(reg), Instead};
    return std::nullopt;
  }
  if (op == 0x67) return Refusal{"16-bit addressing (0x67)", "32-bit addresses"};
  if ((op == 0x8C || op == 0x8E) && reg > 5)
    return Refusal{"segment register number " + std::to_string(reg), "es, cs, ss, ds, fs or gs"};
  if (op == 0x8E && reg == 1) return Refusal{"a load of CS with MOV", "a far jump or call"};
  if ((op == 0x8F || op == 0xC6 || op == 0xC7) && reg != 0)
    return Refusal{"opcode " + Hex(op, 2) + " /" + std::to_string(reg), Instead};
  // This leaves only /0 and /1 for 0xFE, which is why the far call and jump rules below name 0xFF
  // alone.
  if (op == 0xFE && reg > 1) return Refusal{"0xFE /" + std::to_string(reg), Instead};
  if (op == 0xFF && reg == 7) return Refusal{"0xFF /7", Instead};
  if (op == 0xFF && reg == 3 && RegisterOperand(s))
    return Refusal{"CALL FAR with a register operand", "call far through memory (m16:32), or a direct far call"};
  if (op == 0xFF && reg == 5) return Refusal{"JMP FAR through memory", "jmp with an immediate far pointer (0xEA)"};
  return std::nullopt;
}

Refusal NoHandler(const EncodingShape& s) {
  if (s.twoByte) return {"opcode 0F " + Hex(s.opcode, 2), "an instruction of the 80386 integer subset the player runs"};
  return {"opcode " + Hex(s.opcode, 2), "an instruction of the 80386 integer subset the player runs"};
}

}  // namespace zavik
