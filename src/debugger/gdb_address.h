// How gdb's flat addresses name the guest's two memories.
//
// A profile image (the SDK's marker "ZvP\x01" at header offset 12) is flat already: an
// address below its data base (Machine::DataBase) names code memory, any other data
// memory, which is indexed by the flat address itself (docs/profiles.md). A legacy image has two spaces that both start at 0; gdb sees
//   0x00000000 + offset  code memory, for offsets below the code's size,
//   0x40000000 + offset  data memory (LegacyDataBase),
// and an address from the code's size up to 0x40000000 as the same data offset, so that
// the stack and the pointers that registers hold (data offsets) read as they should.
#pragma once

#include <cstdint>
#include <optional>

namespace zavik {

struct GuestMemory;
struct Machine;

inline constexpr uint32_t LegacyDataBase = 0x40000000;

struct GdbPlace {
  bool code = false;    // code memory, else data memory
  uint32_t offset = 0;  // into that memory
};

struct GdbAddressMap {
  bool flat = false;      // a profile image
  uint32_t dataBase = 0;  // flat: the first data address

  // The map of the image loaded in `m` (its profile, as the loader found it).
  static GdbAddressMap Of(const Machine& m);
  // Where `address` lands, or none when no memory is there.
  std::optional<GdbPlace> Place(const Machine& m, uint64_t address) const;
  // gdb's address of a code offset and of a data offset.
  uint64_t CodeAddress(uint32_t offset) const { return offset; }
  uint64_t DataAddress(uint32_t offset) const { return flat ? offset : uint64_t{LegacyDataBase} + offset; }
};

}  // namespace zavik
