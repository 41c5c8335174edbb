// The columns of a --trace line that follow from the address alone: the symbol (padded to
// 20), the bytes (padded to 21) and the disassembly. Working them out is most of what a
// line costs, and a run passes the same addresses again and again, so each address keeps
// its texts while the code bytes there and the symbol that names it stay the same: a
// program that writes its code, a reload or a state put back gets fresh texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/profile.h"

namespace zavik {

struct System;
struct Symbol;

class TraceColumns {
 public:
  // The columns of the instruction at `eip` as it reads now: the symbol padded to 20 and a
  // space; the bytes padded to 21, a space and the disassembly. Each stays valid until the
  // next call.
  const std::string& NameText(const System& p, uint32_t eip);
  const std::string& CodeText(const System& p, uint32_t eip);

 private:
  // The bytes an entry is checked against: the instruction and what follows it. The
  // disassembler reads no further than an instruction of up to 15 bytes and the byte
  // after it, so texts of an instruction within the window are the window's alone.
  static constexpr uint32_t Window = 16;
  static constexpr uint32_t Entries = 8192;  // direct-mapped by the low bits of the address

  struct Code {
    bool valid = false;
    uint32_t eip = 0;
    Profile profile = Profile::Legacy;
    std::array<uint8_t, Window> bytes{};
    std::string text;  // the bytes and the disassembly
  };
  struct Name {
    bool valid = false;
    uint32_t eip = 0;
    bool named = false;  // a symbol at or below eip
    uint32_t symbolAddress = 0;
    std::string symbolName;
    std::string text;  // the padded symbol column
  };

  std::vector<Code> code_;
  std::vector<Name> names_;
  std::string uncached_;  // the texts of an instruction near the end of the code
};

}  // namespace zavik
