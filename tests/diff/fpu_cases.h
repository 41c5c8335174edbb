// The x87 encodings the differential test runs, and the operand tables it runs them over:
// extended reals (zeros, denormals, infinities, quiet and signalling NaNs, the largest and
// smallest normals, values at rounding boundaries) and raw values of each memory format.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/fpu/float80.h"

namespace zavik::diff {

// What an encoding reads.
enum class FpuInputs {
  None,      // nothing but the stack's shape (constants, FNSTSW, FINCSTP, ...)
  Top,       // ST(0)
  TopTwo,    // ST(0) and ST(1)
  TopMemory, // ST(0) and a memory operand
  Memory,    // a memory operand (loads)
};

// The memory operand's format.
enum class MemFormat { None, Single, Double, Extended, Int16, Int32, Int64, Bcd };

// Which reference the player's result must equal: Unicorn, or the host's x87 where
// Unicorn's x87 is known to compute something else (the reason is in fpu_cases.cpp).
enum class Reference { Unicorn, Native };

struct FpuEncoding {
  std::string name;
  std::vector<uint8_t> bytes;  // the instruction; a memory operand is [esi]
  FpuInputs inputs = FpuInputs::None;
  MemFormat format = MemFormat::None;
  Reference reference = Reference::Unicorn;
  bool readsFlags = false;     // FCMOVcc: the case varies EFLAGS too
};

std::span<const FpuEncoding> FpuEncodings();
std::span<const fpu::Float80> ExtendedOperands();
// Raw memory values of a format, little-endian in the low bytes.
struct RawOperand {
  uint64_t low;
  uint16_t high;
};
std::span<const RawOperand> MemoryOperands(MemFormat f);
int FormatBytes(MemFormat f);

}  // namespace zavik::diff
