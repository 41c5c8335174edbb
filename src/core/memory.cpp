/*
 * Applies the selector and offset rules to guest memory: selectors up to 7 read code memory,
 * higher ones data memory, and only 12 to 15 can store. A doubleword that fits is moved whole;
 * otherwise it is split into byte accesses, each judged alone. Stores report watched writes
 * themselves, while plain reads report nothing, so the AtEdge reads add that report after loading.
 */
#include "core/memory.h"

#include <bit>
#include <cstring>

#include "core/access.h"
#include "core/cpu.h"
#include "core/hex.h"

namespace zavik {

static_assert(std::endian::native == std::endian::little);

namespace {

// Only the low byte of the value is shown. The stop is a request, so the caller must still return
// without storing.
void WriteProtectionFault(Cpu& m, int32_t selector, int32_t offset, uint32_t value) {
  m.Trace("MemoryWriteProtect:[" + Hex(static_cast<uint32_t>(selector), 4) + ":" +
                          Hex(static_cast<uint32_t>(offset), 8) + "]=(" + Hex(value & 0xFF, 8) + "):");
  m.RequestStop(StopCause::Fault);
}

// A data load by an instruction near the read-watched range goes to the hooks.
void ReportRead(const Cpu& m, int32_t selector, int32_t offset, uint32_t length) {
  const GuestMemory& mem = m.DataMemory;
  if (selector > 7 && mem.MayWatchRead(static_cast<uint32_t>(offset), length)) [[unlikely]]
    m.hooks->AfterRead(m, static_cast<uint32_t>(offset), length);
}

}  // namespace

uint8_t ReadByte(const Cpu& m, int32_t selector, int32_t offset) {
  if (offset < 0) return 0;
  const GuestMemory& mem = selector <= 7 ? m.CodeMemory : m.DataMemory;
  return static_cast<uint32_t>(offset) < mem.size ? mem.bytes[static_cast<uint32_t>(offset)] : 0;
}

uint32_t ReadDword(const Cpu& m, int32_t selector, int32_t offset) {
  const GuestMemory& mem = selector <= 7 ? m.CodeMemory : m.DataMemory;
  // The sum is 64-bit so it cannot wrap. With size 100, offset 96 passes and 97 goes byte by byte.
  if (offset >= 0 && static_cast<uint64_t>(offset) + 4 <= mem.size) {
    const uint8_t* b = mem.bytes.data() + offset;
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
  }
  uint32_t v = 0;
  // Builds from the high byte down. With size 100 and offset 98, the two upper bytes read as 0.
  for (int i = 3; i >= 0; --i) v = (v << 8) | ReadByte(m, selector, static_cast<int32_t>(static_cast<uint32_t>(offset) + i));
  return v;
}

void WriteByte(Cpu& m, int32_t selector, int32_t offset, uint32_t value) {
  // Tested before the selector range below, so a negative offset faults even for selectors whose
  // writes are otherwise dropped.
  if (selector <= 7 || offset < 0) {
    WriteProtectionFault(m, selector, offset, value);
    return;
  }
  if (selector < 12 || selector > 15) return;  // dropped without a message
  GuestMemory& mem = m.DataMemory;
  if (static_cast<uint32_t>(offset) >= mem.size) {
    WriteProtectionFault(m, selector, offset, value);
    return;
  }
  uint8_t& at = mem.bytes[static_cast<uint32_t>(offset)];
  // The old byte is kept because the hook receives both values after the store.
  const uint8_t before = at;
  at = static_cast<uint8_t>(value);
  if (mem.writesWatched && mem.MayWatch(static_cast<uint32_t>(offset), 1)) [[unlikely]]
    m.hooks->AfterWrite(m, static_cast<uint32_t>(offset), 1, before, at);
}

void WriteDword(Cpu& m, int32_t selector, int32_t offset, uint32_t value) {
  if (selector >= 12 && selector <= 15 && offset >= 0 && static_cast<uint64_t>(offset) + 4 <= m.DataMemory.size) {
    uint8_t* b = m.DataMemory.bytes.data() + offset;
    uint32_t before;
    std::memcpy(&before, b, 4);
    std::memcpy(b, &value, 4);  // little-endian, as the guest lays it out
    if (m.DataMemory.writesWatched && m.DataMemory.MayWatch(static_cast<uint32_t>(offset), 4)) [[unlikely]]
      m.hooks->AfterWrite(m, static_cast<uint32_t>(offset), 4, before, value);
    return;
  }
  // A doubleword over the end is stored in part: with size 100 and offset 98, two bytes land and
  // the other two each fault.
  for (int i = 0; i < 4; ++i)
    WriteByte(m, selector, static_cast<int32_t>(static_cast<uint32_t>(offset) + i), value >> (8 * i));
}

uint8_t ReadByteAtEdge(const Cpu& m, int32_t selector, int32_t offset) {
  const uint8_t v = ReadByte(m, selector, offset);
  ReportRead(m, selector, offset, 1);
  return v;
}
uint32_t ReadDwordAtEdge(const Cpu& m, int32_t selector, int32_t offset) {
  const uint32_t v = ReadDword(m, selector, offset);
  ReportRead(m, selector, offset, 4);
  return v;
}
void WriteByteAtEdge(Cpu& m, int32_t selector, int32_t offset, uint32_t value) { WriteByte(m, selector, offset, value); }
void WriteDwordAtEdge(Cpu& m, int32_t selector, int32_t offset, uint32_t value) {
  WriteDword(m, selector, offset, value);
}

void Push32AtEdge(Cpu& m, uint32_t value) { Push32(m, value); }
uint32_t Pop32AtEdge(Cpu& m) {
  // Pop32 moves ESP, so the address that was read is saved first for the report.
  const int32_t esp = m.Regs[ESP];
  const uint32_t v = Pop32(m);
  ReportRead(m, m.SegRegs[SS], esp, 4);
  return v;
}

void Push32(Cpu& m, uint32_t value) {
  // ESP drops before the store and stays lowered if the write is refused.
  m.Regs[ESP] = static_cast<int32_t>(static_cast<uint32_t>(m.Regs[ESP]) - 4);
  WriteDword(m, m.SegRegs[SS], m.Regs[ESP], value);
}

uint32_t Pop32(Cpu& m) {
  const uint32_t v = ReadDword(m, m.SegRegs[SS], m.Regs[ESP]);
  m.Regs[ESP] = static_cast<int32_t>(static_cast<uint32_t>(m.Regs[ESP]) + 4);
  return v;
}

}  // namespace zavik
