// The memory operations through which everything reaches guest memory by (selector, offset).
#pragma once

#include <cstdint>

namespace zavik {

struct Cpu;

uint8_t ReadByte(const Cpu& m, int32_t selector, int32_t offset);
uint32_t ReadDword(const Cpu& m, int32_t selector, int32_t offset);
// Stores the low 8 bits of value. A refused write takes the write-protection fault path.
void WriteByte(Cpu& m, int32_t selector, int32_t offset, uint32_t value);
void WriteDword(Cpu& m, int32_t selector, int32_t offset, uint32_t value);
void Push32(Cpu& m, uint32_t value);
uint32_t Pop32(Cpu& m);

}  // namespace zavik
