// The machine state both CPUs of the differential test are compared on, and the memory
// layout that makes the player's selector rules coincide with flat addressing.
#pragma once

#include <array>
#include <cstdint>

namespace zavik::diff {

// Data memory at linear 0, seen flat through DS, ES, SS and FS (selector 15 in the player).
inline constexpr uint32_t DataSize = 0x4000;
// The instruction under test sits at this offset; the player's CodeMemory is this long plus
// a window, Unicorn maps one page of code here. Addresses between DataSize and CodeBase are
// unmapped on the Unicorn side, so a stray data access shows up as an invalid case.
inline constexpr uint32_t CodeBase = 0x20000;
inline constexpr uint32_t CodePage = 0x1000;
// The instruction bytes live in this window at CodeBase.
inline constexpr uint32_t CodeWindow = 32;
// A repeated string instruction is placed so that it ends here: Unicorn runs it up to an end
// address, and a new end address costs a flush of its whole translation cache.
inline constexpr uint32_t RepeatEnd = CodeBase + 16;
inline constexpr uint32_t FlagBits = 0x8D5;  // CF PF AF ZF SF OF

struct CpuState {
  std::array<uint32_t, 8> regs{};
  uint32_t eip = CodeBase;
  uint32_t eflags = 0x7202;
};

}  // namespace zavik::diff
