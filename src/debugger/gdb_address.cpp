#include "debugger/gdb_address.h"

#include "core/machine.h"

namespace zavik {

namespace {

constexpr uint32_t MarkerOffset = 12;
constexpr uint32_t DataBaseOffset = 24;
constexpr uint8_t Marker[4] = {'Z', 'v', 'P', 1};

uint32_t Le32(const uint8_t* b) {
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

}  // namespace

GdbAddressMap GdbAddressMap::Of(const Machine& m) {
  GdbAddressMap map;
  const GuestMemory& code = m.CodeMemory;
  if (code.size < DataBaseOffset + 4) return map;
  const uint8_t* b = code.data();
  for (uint32_t i = 0; i < 4; ++i)
    if (b[MarkerOffset + i] != Marker[i]) return map;
  map.flat = true;
  map.dataBase = Le32(b + DataBaseOffset);
  return map;
}

std::optional<GdbPlace> GdbAddressMap::Place(const Machine& m, uint64_t address) const {
  auto in = [](const GuestMemory& mem, uint64_t offset) { return offset < mem.size; };
  if (flat) {
    if (address < dataBase) {
      if (in(m.CodeMemory, address)) return GdbPlace{true, static_cast<uint32_t>(address)};
      return std::nullopt;
    }
    if (in(m.DataMemory, address)) return GdbPlace{false, static_cast<uint32_t>(address)};
    return std::nullopt;
  }
  if (address >= LegacyDataBase) {
    const uint64_t offset = address - LegacyDataBase;
    if (in(m.DataMemory, offset)) return GdbPlace{false, static_cast<uint32_t>(offset)};
    return std::nullopt;
  }
  if (in(m.CodeMemory, address)) return GdbPlace{true, static_cast<uint32_t>(address)};
  if (in(m.DataMemory, address)) return GdbPlace{false, static_cast<uint32_t>(address)};
  return std::nullopt;
}

}  // namespace zavik
