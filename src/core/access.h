// Inline forms of the memory operations for the instruction handlers. Each takes the
// direct array access when the whole access lies inside the array the selector reaches and
// is allowed, and otherwise falls back to the byte rules of memory.cpp, so the result is
// always that of ReadByte, ReadDword, WriteByte and WriteDword.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/machine.h"
#include "core/memory.h"
#include "player.h"

namespace zavik {

// The array a read through this selector reaches.
inline const GuestMemory& ReadArray(const Machine& m, int32_t selector) {
  return selector <= 7 ? m.CodeMemory : m.DataMemory;
}

// True for the selectors through which a write reaches DataMemory (12 to 15).
inline bool WritableSelector(int32_t selector) {
  return static_cast<uint32_t>(selector - 12) < 4;
}

// True when `length` bytes at `offset` lie inside an array of `size` bytes. A negative
// offset is a huge unsigned one, and the arrays are below 2^31 bytes.
inline bool Inside(uint32_t size, int32_t offset, uint32_t length) {
  return static_cast<uint64_t>(static_cast<uint32_t>(offset)) + length <= size;
}

inline uint8_t GuestReadByte(const Player& p, int32_t selector, int32_t offset) {
  const GuestMemory& mem = ReadArray(p.m, selector);
  const uint32_t at = static_cast<uint32_t>(offset);
  return at < mem.size ? mem.data()[at] : 0;
}

inline uint32_t GuestReadDword(const Player& p, int32_t selector, int32_t offset) {
  const GuestMemory& mem = ReadArray(p.m, selector);
  if (!Inside(mem.size, offset, 4)) return ReadDword(p, selector, offset);
  uint32_t v;
  std::memcpy(&v, mem.data() + static_cast<uint32_t>(offset), 4);
  return v;
}

// A word is two byte reads, each bounded on its own.
inline uint32_t GuestReadWord(const Player& p, int32_t selector, int32_t offset) {
  return GuestReadByte(p, selector, offset) |
         (GuestReadByte(p, selector, static_cast<int32_t>(static_cast<uint32_t>(offset) + 1)) << 8);
}

inline void GuestWriteByte(Player& p, int32_t selector, int32_t offset, uint32_t value) {
  GuestMemory& mem = p.m.DataMemory;
  if (WritableSelector(selector) && static_cast<uint32_t>(offset) < mem.size) {
    mem.data()[static_cast<uint32_t>(offset)] = static_cast<uint8_t>(value);
    return;
  }
  WriteByte(p, selector, offset, value);
}

inline void GuestWriteDword(Player& p, int32_t selector, int32_t offset, uint32_t value) {
  GuestMemory& mem = p.m.DataMemory;
  if (WritableSelector(selector) && Inside(mem.size, offset, 4)) {
    std::memcpy(mem.data() + static_cast<uint32_t>(offset), &value, 4);
    return;
  }
  WriteDword(p, selector, offset, value);
}

// A word store: bits 0-7 at the offset, then bits 8-15 at offset + 1.
inline void GuestWriteWord(Player& p, int32_t selector, int32_t offset, uint32_t value) {
  GuestWriteByte(p, selector, offset, value);
  GuestWriteByte(p, selector, static_cast<int32_t>(static_cast<uint32_t>(offset) + 1), value >> 8);
}

inline void GuestPush32(Player& p, uint32_t value) {
  Machine& m = p.m;
  const uint32_t esp = Reg32(m, ESP) - 4;
  SetReg32(m, ESP, esp);
  GuestWriteDword(p, m.SegRegs[SS], static_cast<int32_t>(esp), value);
}

inline uint32_t GuestPop32(Player& p) {
  Machine& m = p.m;
  const uint32_t esp = Reg32(m, ESP);
  const uint32_t v = GuestReadDword(p, m.SegRegs[SS], static_cast<int32_t>(esp));
  SetReg32(m, ESP, esp + 4);
  return v;
}

}  // namespace zavik
