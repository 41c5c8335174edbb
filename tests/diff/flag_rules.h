// The player's own flag rules, as small reference formulas, and the table of every place
// where they part from the processor's.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zavik::diff {

// Which rule sets the flags of an instruction.
enum class FlagClass {
  None,     // the instruction changes no flag (moves, jumps, NOT, flag-free stack operations)
  Exact,    // flags as the processor sets them (CLC, STD, POPFD, ...): compared whole
  Add,      // AluAdd: ADD, ADC (op 0, 2)
  Or,       // AluOr on a result computed by the instruction: OR, AND, XOR, TEST
  Sub,      // AluSub: SUB, SBB, CMP (op 5, 3, 7), CMPS, SCAS
  Inc,      // AluAdd (d, 1) with CF kept: INC r32, INC r/m
  Dec,      // AluDec: DEC r32, DEC r/m
  Mul,      // AluMul: MUL
  Keep,     // the player changes no flag where the processor does: NEG, DIV, IDIV, IMUL r, r/m
  ImulImm,  // IMUL r, r/m, imm: CF and OF cleared
  Shift,    // the shift and rotate group (op = the reg field)
  StrMove,  // MOVS, STOS, LODS: no flag, but a repeat prefix sets or clears ZF
};

// What the player's rule sees of one instruction.
struct FlagInputs {
  FlagClass cls = FlagClass::None;
  int op = 0;          // ALU operation number (k) or shift operation (reg field)
  int width = 4;       // operand bytes: 1, 2 or 4
  uint32_t d = 0;      // first operand as passed to the rule (zero-extended from its width)
  uint32_t s = 0;      // second operand as passed (immediates of 0x80/0x83 sign-extended)
  uint32_t flags = 0;  // EFLAGS before the instruction
  int count = 0;       // shift count, already cut to 5 bits
  int rep = 0;         // 0, 0xF2 or 0xF3
  bool compared = true;  // CMPS/SCAS: false when a repeat prefix met ECX = 0
};

// EFLAGS after the instruction by the player's rules.
uint32_t PlayerFlags(const FlagInputs& in);

// One way in which the player's flags differ from the processor's: the flags concerned and
// the instructions (and operands) for which it holds. Those flags are compared against the
// reference formula instead of against the processor.
struct Departure {
  const char* rule;
  uint32_t flags;
  bool (*applies)(const FlagInputs&);
};
std::span<const Departure> Departures();

// The union of the departures that apply.
uint32_t DepartureMask(const FlagInputs& in);

// "CF ZF" etc. for the flag bits set in mask.
std::string FlagNames(uint32_t mask);

}  // namespace zavik::diff
