// The saved fields of the x87 unit, in the order a state holds them.
#include "core/archive.h"
#include "core/fpu/fpu_state.h"

namespace zavik::fpu {

namespace {

// Goes through a 32-bit copy because the archive call takes that width. The range check comes
// before the narrowing, which would otherwise turn 0x10000 into 0 unnoticed.
void Word(Archive& ar, const char* name, uint16_t& v) {
  uint32_t wide = v;
  ar.U32(name, wide);
  ar.Check(wide <= 0xFFFF, "an x87 word is out of range");
  v = static_cast<uint16_t>(wide);
}

}  // namespace

void FpuState::Serialize(Archive& ar) {
  static constexpr const char* Mantissas[8] = {"r0_mantissa", "r1_mantissa", "r2_mantissa", "r3_mantissa",
                                               "r4_mantissa", "r5_mantissa", "r6_mantissa", "r7_mantissa"};
  static constexpr const char* Exponents[8] = {"r0_sign_exponent", "r1_sign_exponent", "r2_sign_exponent", "r3_sign_exponent",
                                               "r4_sign_exponent", "r5_sign_exponent", "r6_sign_exponent", "r7_sign_exponent"};
  // Saved by physical number, not stack position, so the registers mean nothing as a stack without
  // the TOP held in status: with TOP 6, ST(3) is r1.
  for (int r = 0; r < 8; ++r) {
    ar.U64(Mantissas[r], regs[r].mantissa);
    Word(ar, Exponents[r], regs[r].signExp);
  }
  Word(ar, "control", control);
  Word(ar, "status", status);
  Word(ar, "tags", tags);
  ar.U32("instruction_offset", instructionOffset);
  Word(ar, "instruction_selector", instructionSelector);
  Word(ar, "opcode", opcode);
  ar.U32("operand_offset", operandOffset);
  Word(ar, "operand_selector", operandSelector);
  // Word only bounds the value to 16 bits, while an opcode here has 11.
  ar.Check(opcode <= 0x7FF, "the x87 opcode is out of range");
}

}  // namespace zavik::fpu
