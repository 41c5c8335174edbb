#include "core/memory.h"

#include <bit>
#include <cstring>

#include "console/breakpoints.h"
#include "console/format.h"
#include "core/access.h"
#include "player.h"

namespace zavik {

static_assert(std::endian::native == std::endian::little);

namespace {

void WriteProtectionFault(Player& p, int32_t selector, int32_t offset, uint32_t value) {
  LogWithRegisters(p, "MemoryWriteProtect:[" + Hex(static_cast<uint32_t>(selector), 4) + ":" +
                          Hex(static_cast<uint32_t>(offset), 8) + "]=(" + Hex(value & 0xFF, 8) + "):");
  p.con.Set(TEmu, false);
  p.con.Set(TStep, true);
}

}  // namespace

uint8_t ReadByte(const Player& p, int32_t selector, int32_t offset) {
  if (offset < 0) return 0;
  const GuestMemory& mem = selector <= 7 ? p.m.CodeMemory : p.m.DataMemory;
  return static_cast<uint32_t>(offset) < mem.size ? mem.bytes[static_cast<uint32_t>(offset)] : 0;
}

uint32_t ReadDword(const Player& p, int32_t selector, int32_t offset) {
  const GuestMemory& mem = selector <= 7 ? p.m.CodeMemory : p.m.DataMemory;
  if (offset >= 0 && static_cast<uint64_t>(offset) + 4 <= mem.size) {
    const uint8_t* b = mem.bytes.data() + offset;
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
  }
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | ReadByte(p, selector, static_cast<int32_t>(static_cast<uint32_t>(offset) + i));
  return v;
}

void WriteByte(Player& p, int32_t selector, int32_t offset, uint32_t value) {
  if (selector <= 7 || offset < 0) {
    WriteProtectionFault(p, selector, offset, value);
    return;
  }
  if (selector < 12 || selector > 15) return;  // dropped without a message
  GuestMemory& mem = p.m.DataMemory;
  if (static_cast<uint32_t>(offset) >= mem.size) {
    WriteProtectionFault(p, selector, offset, value);
    return;
  }
  uint8_t& at = mem.bytes[static_cast<uint32_t>(offset)];
  const uint8_t before = at;
  at = static_cast<uint8_t>(value);
  if (mem.writesWatched && p.dbg.MayWatch(static_cast<uint32_t>(offset), 1)) [[unlikely]]
    WatchedWrite(p, static_cast<uint32_t>(offset), 1, before, at);
}

void WriteDword(Player& p, int32_t selector, int32_t offset, uint32_t value) {
  if (selector >= 12 && selector <= 15 && offset >= 0 && static_cast<uint64_t>(offset) + 4 <= p.m.DataMemory.size) {
    uint8_t* b = p.m.DataMemory.bytes.data() + offset;
    uint32_t before;
    std::memcpy(&before, b, 4);
    std::memcpy(b, &value, 4);  // little-endian, as the guest lays it out
    if (p.m.DataMemory.writesWatched && p.dbg.MayWatch(static_cast<uint32_t>(offset), 4)) [[unlikely]]
      WatchedWrite(p, static_cast<uint32_t>(offset), 4, before, value);
    return;
  }
  for (int i = 0; i < 4; ++i)
    WriteByte(p, selector, static_cast<int32_t>(static_cast<uint32_t>(offset) + i), value >> (8 * i));
}

uint32_t ReadDwordAtEdge(const Player& p, int32_t selector, int32_t offset) { return ReadDword(p, selector, offset); }
void WriteByteAtEdge(Player& p, int32_t selector, int32_t offset, uint32_t value) { WriteByte(p, selector, offset, value); }
void WriteDwordAtEdge(Player& p, int32_t selector, int32_t offset, uint32_t value) {
  WriteDword(p, selector, offset, value);
}

void Push32AtEdge(Player& p, uint32_t value) { Push32(p, value); }
uint32_t Pop32AtEdge(Player& p) { return Pop32(p); }

void Push32(Player& p, uint32_t value) {
  p.m.Regs[ESP] = static_cast<int32_t>(static_cast<uint32_t>(p.m.Regs[ESP]) - 4);
  WriteDword(p, p.m.SegRegs[SS], p.m.Regs[ESP], value);
}

uint32_t Pop32(Player& p) {
  const uint32_t v = ReadDword(p, p.m.SegRegs[SS], p.m.Regs[ESP]);
  p.m.Regs[ESP] = static_cast<int32_t>(static_cast<uint32_t>(p.m.Regs[ESP]) + 4);
  return v;
}

}  // namespace zavik
