// The memory operations through which everything reaches guest memory by (selector, offset).
#pragma once

#include <cstdint>

namespace zavik {

struct Player;

uint8_t ReadByte(const Player& p, int32_t selector, int32_t offset);
uint32_t ReadDword(const Player& p, int32_t selector, int32_t offset);
// Stores the low 8 bits of value. A refused write takes the write-protection fault path.
void WriteByte(Player& p, int32_t selector, int32_t offset, uint32_t value);
void WriteDword(Player& p, int32_t selector, int32_t offset, uint32_t value);
void Push32(Player& p, uint32_t value);
uint32_t Pop32(Player& p);

}  // namespace zavik
