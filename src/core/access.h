// Inline forms of the memory operations for the instruction handlers. Each takes the
// direct array access when the whole access lies inside the array the selector reaches and
// is allowed, and otherwise falls back to the byte rules of memory.cpp, so the result is
// always that of ReadByte, ReadDword, WriteByte and WriteDword. Writes keep to DataMemory's
// write window, so that with writes watched those near a watched range take the byte rules;
// data reads keep to its read window the same way, and those outside it are reported when
// they touch the read-watched range.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/cpu.h"
#include "core/hot.h"
#include "core/memory.h"

namespace zavik {

// True for the selectors through which a write reaches DataMemory (12 to 15).
ZAVIK_HOT bool WritableSelector(int32_t selector) {
  return static_cast<uint32_t>(selector - 12) < 4;
}

// The byte rules of memory.cpp, for accesses at the edges of the arrays or through the
// other selectors; out of line and marked cold so the handlers' fast paths stay lean.
[[gnu::cold]] uint8_t ReadByteAtEdge(const Cpu& m, int32_t selector, int32_t offset);
[[gnu::cold]] uint32_t ReadDwordAtEdge(const Cpu& m, int32_t selector, int32_t offset);
[[gnu::cold]] void WriteByteAtEdge(Cpu& m, int32_t selector, int32_t offset, uint32_t value);
[[gnu::cold]] void WriteDwordAtEdge(Cpu& m, int32_t selector, int32_t offset, uint32_t value);
[[gnu::cold]] void Push32AtEdge(Cpu& m, uint32_t value);
[[gnu::cold]] uint32_t Pop32AtEdge(Cpu& m);

// True when `length` bytes at `offset` lie inside an array of `size` bytes. A negative
// offset is a huge unsigned one, and the arrays are below 2^31 bytes.
ZAVIK_HOT bool Inside(uint32_t size, int32_t offset, uint32_t length) {
  return static_cast<uint64_t>(static_cast<uint32_t>(offset)) + length <= size;
}

// The branch on the selector (rather than a choice of array) lets the array's pointer and
// size load without waiting for the selector.
ZAVIK_HOT uint8_t GuestReadByte(const Cpu& m, int32_t selector, int32_t offset) {
  const uint32_t at = static_cast<uint32_t>(offset);
  if (selector > 7) [[likely]] {
    const GuestMemory& mem = m.DataMemory;
    return at < mem.readSize ? mem.data()[at] : ReadByteAtEdge(m, selector, offset);
  }
  const GuestMemory& mem = m.CodeMemory;
  return at < mem.size ? mem.data()[at] : 0;
}

ZAVIK_HOT uint32_t GuestReadDword(const Cpu& m, int32_t selector, int32_t offset) {
  uint32_t v;
  if (selector > 7) [[likely]] {
    const GuestMemory& mem = m.DataMemory;
    if (!mem.DirectReadable(offset, 4)) return ReadDwordAtEdge(m, selector, offset);
    std::memcpy(&v, mem.data() + static_cast<uint32_t>(offset), 4);
    return v;
  }
  const GuestMemory& mem = m.CodeMemory;
  if (!Inside(mem.size, offset, 4)) return ReadDwordAtEdge(m, selector, offset);
  std::memcpy(&v, mem.data() + static_cast<uint32_t>(offset), 4);
  return v;
}

// A word is two byte reads, each bounded on its own.
ZAVIK_HOT uint32_t GuestReadWord(const Cpu& m, int32_t selector, int32_t offset) {
  return GuestReadByte(m, selector, offset) |
         (GuestReadByte(m, selector, static_cast<int32_t>(static_cast<uint32_t>(offset) + 1)) << 8);
}

ZAVIK_HOT void GuestWriteByte(Cpu& m, int32_t selector, int32_t offset, uint32_t value) {
  GuestMemory& mem = m.DataMemory;
  if (WritableSelector(selector) && mem.DirectWritable(offset, 1)) {
    mem.data()[static_cast<uint32_t>(offset)] = static_cast<uint8_t>(value);
    return;
  }
  WriteByteAtEdge(m, selector, offset, value);
}

ZAVIK_HOT void GuestWriteDword(Cpu& m, int32_t selector, int32_t offset, uint32_t value) {
  GuestMemory& mem = m.DataMemory;
  if (WritableSelector(selector) && mem.DirectWritable(offset, 4)) {
    std::memcpy(mem.data() + static_cast<uint32_t>(offset), &value, 4);
    return;
  }
  WriteDwordAtEdge(m, selector, offset, value);
}

// A word store: bits 0-7 at the offset, then bits 8-15 at offset + 1.
ZAVIK_HOT void GuestWriteWord(Cpu& m, int32_t selector, int32_t offset, uint32_t value) {
  GuestWriteByte(m, selector, offset, value);
  GuestWriteByte(m, selector, static_cast<int32_t>(static_cast<uint32_t>(offset) + 1), value >> 8);
}

// Push32 and Pop32: the direct access when SS is writable and the doubleword lies inside
// the data's write (read) window, else the byte rules.
ZAVIK_HOT void GuestPush32(Cpu& m, uint32_t value) {
  const uint32_t esp = Reg32(m, ESP) - 4;
  if (WritableSelector(m.SegRegs[SS]) && m.DataMemory.DirectWritable(static_cast<int32_t>(esp), 4)) [[likely]] {
    SetReg32(m, ESP, esp);
    std::memcpy(m.DataMemory.data() + esp, &value, 4);
    return;
  }
  Push32AtEdge(m, value);
}

ZAVIK_HOT uint32_t GuestPop32(Cpu& m) {
  const uint32_t esp = Reg32(m, ESP);
  if (m.SegRegs[SS] > 7 && m.DataMemory.DirectReadable(static_cast<int32_t>(esp), 4)) [[likely]] {
    uint32_t v;
    std::memcpy(&v, m.DataMemory.data() + esp, 4);
    SetReg32(m, ESP, esp + 4);
    return v;
  }
  return Pop32AtEdge(m);
}

}  // namespace zavik
