// Helpers for the machine core's tests: raw code bytes loaded into a fresh player and run
// instruction by instruction, and tables of register and flag states.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/cpu.h"
#include "core/machine.h"
#include "support/testkit.h"

namespace zavik::test {

// Code bytes as a string.
inline std::string Code(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// A doubleword as four little-endian code bytes.
inline std::string Le32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
  return s;
}

// Offset of the code in an image made by ImageWithCode.
inline constexpr uint32_t CodeStart = 24;

// A player loaded with code at CodeStart; EIP starts there (the image's first jump is
// skipped). "step" and the other toggles are as after start-up.
class Machine1 {
 public:
  explicit Machine1(const std::string& code, uint32_t dataSize = 0x10000)
      : rig(TempFile("code.bin", ImageWithCode(code, dataSize))) {
    cpu().EIP = CodeStart;
  }
  Rig rig;
  Player& p() { return rig.p(); }
  Cpu& cpu() { return rig.p().cpu; }
  // Runs n instructions (each prefix byte and each repetition counts as one).
  void Run(long n) { rig.Instructions(n); }
  // One tick of the execution loop.
  void Tick() { rig.Ticks(1); }

  uint32_t Reg(int r) { return static_cast<uint32_t>(cpu().Regs[r]); }
  void SetReg(int r, uint32_t v) { cpu().Regs[r] = static_cast<int32_t>(v); }
  uint8_t* Data(uint32_t offset) { return cpu().DataMemory.data() + offset; }
  uint32_t DataDword(uint32_t offset) {
    uint32_t v;
    std::memcpy(&v, Data(offset), 4);
    return v;
  }
  void SetDataDword(uint32_t offset, uint32_t v) { std::memcpy(Data(offset), &v, 4); }
  bool Flag(uint32_t mask) { return (cpu().EFLAGS & mask) != 0; }
  // Number of log lines starting with `prefix`.
  int LogCount(const std::string& prefix) {
    int n = 0;
    for (size_t i = 0; i < p().con.Log.LineCount(); ++i)
      if (p().con.Log.Line(i).rfind(prefix, 0) == 0) ++n;
    return n;
  }
  std::string LogLine(size_t row) { return p().con.Log.Line(row); }
};

// Register values by number, for tables.
using RegValues = std::vector<std::pair<int, uint32_t>>;

// One instruction (or a few) from a state to an expected state.
struct Case {
  const char* name;
  std::string code;
  RegValues in;
  RegValues out;
  uint32_t flagsIn = InitialEflags;  // EFLAGS before
  uint32_t flagMask = 0;             // the EFLAGS bits checked after
  uint32_t flagsOut = 0;             // their expected values
  long steps = 1;
};

// Runs every case in a fresh machine and checks registers, flags and that nothing was
// logged (no fault, no pause).
inline void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine1 t(c.code);
    t.cpu().EFLAGS = c.flagsIn;
    for (auto [r, v] : c.in) t.SetReg(r, v);
    t.Run(c.steps);
    for (auto [r, v] : c.out) EXPECT_EQ(t.Reg(r), v) << "register " << r;
    EXPECT_EQ(t.cpu().EFLAGS & c.flagMask, c.flagsOut) << "flags";
    EXPECT_FALSE(t.p().Ended()) << t.p().EndReason();
    EXPECT_TRUE(t.p().con.Check1[TEmu]) << t.rig.LogText();
  }
}

}  // namespace zavik::test
