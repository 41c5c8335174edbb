/*
 * Sorts a gdb address into code or data memory by the image's layout, and gives no place when the
 * offset lies past that memory's size.
 */
#include "debugger/gdb_address.h"

#include "core/machine.h"

namespace zavik {

GdbAddressMap GdbAddressMap::Of(const Machine& m) {
  GdbAddressMap map;
  map.flat = m.profile != Profile::Legacy;
  map.dataBase = m.DataBase;
  return map;
}

std::optional<GdbPlace> GdbAddressMap::Place(const Machine& m, uint64_t address) const {
  auto in = [](const GuestMemory& mem, uint64_t offset) { return offset < mem.size; };
  if (flat) {
    if (address < dataBase) {
      if (in(m.CodeMemory, address)) return GdbPlace{true, static_cast<uint32_t>(address)};
      return std::nullopt;
    }
    // The flat address is itself the data offset, so dataBase is not subtracted.
    if (in(m.DataMemory, address)) return GdbPlace{false, static_cast<uint32_t>(address)};
    return std::nullopt;
  }
  if (address >= LegacyDataBase) {
    const uint64_t offset = address - LegacyDataBase;
    if (in(m.DataMemory, offset)) return GdbPlace{false, static_cast<uint32_t>(offset)};
    return std::nullopt;
  }
  // Code wins where both memories reach the address: with 0x1000 bytes of code, 0x10 is code and
  // 0x40000010 is data offset 0x10.
  if (in(m.CodeMemory, address)) return GdbPlace{true, static_cast<uint32_t>(address)};
  if (in(m.DataMemory, address)) return GdbPlace{false, static_cast<uint32_t>(address)};
  return std::nullopt;
}

}  // namespace zavik
