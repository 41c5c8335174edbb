// FSTENV/FLDENV and FSAVE/FRSTOR: the unit's environment (control, status and tag words,
// the instruction and operand pointers) in its 28-byte 32-bit form, and the whole state:
// the environment and the eight registers in stack order, 108 bytes.
#pragma once

#include <cstdint>

#include "core/cpu.h"

namespace zavik::fpu {

inline constexpr uint32_t EnvironmentBytes = 28;
inline constexpr uint32_t SaveBytes = 108;

// The tag word as the 387 stores it: empty where it is empty, else the tag of the value.
uint16_t StoredTags(const FpuState& s);

void StoreEnvironment(Cpu& m, int32_t selector, uint32_t offset);
void LoadEnvironment(Cpu& m, int32_t selector, uint32_t offset);
void SaveState(Cpu& m, int32_t selector, uint32_t offset);
void RestoreState(Cpu& m, int32_t selector, uint32_t offset);

}  // namespace zavik::fpu
