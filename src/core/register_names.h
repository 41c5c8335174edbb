// The registers' names, one table for every place that writes them: the disassembler, the
// debug prompt and break entries, the state file and --state, the trace and the debugger
// panel (which show them in capitals, UpperName). Indexed by the x86 numbers of Reg and Seg
// (core/machine.h).
#pragma once

#include <array>
#include <string>

namespace zavik {

inline constexpr std::array<const char*, 8> Reg32Names = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
inline constexpr std::array<const char*, 8> Reg16Names = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
inline constexpr std::array<const char*, 8> Reg8Names = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
inline constexpr std::array<const char*, 6> SegmentNames = {"es", "cs", "ss", "ds", "fs", "gs"};

// "EAX" for "eax".
inline std::string UpperName(const char* name) {
  std::string s(name);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace zavik
