// zavik-run's --trace: a line for each instruction run, written as the run goes, up to a
// limit of lines: the tick, CS:EIP, the symbol, the bytes, the disassembly and the
// registers the instruction changed.
//
//   000012 0007:0000002E main+0x3        B8 01 00 00 00        mov eax, 0x1 ; EAX=00000001
//
// A prefix byte runs as an instruction of its own; its line is the one of the instruction
// it belongs to. A repeated string instruction has a line for each repetition.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <string>

#include "core/fpu/fpu_state.h"
#include "session/tick.h"

namespace zavik {

struct System;

class InstructionTrace : public InstructionObserver {
 public:
  // "" or what is wrong with the file.
  std::string Open(const std::string& path, long limit);
  void SetTick(long tick) { tick_ = tick; }
  bool Full() const { return lines_ >= limit_; }

  void Before(const System& p) override;
  void After(const System& p) override;

 private:
  struct Snapshot {
    std::array<int32_t, 8> regs{};
    std::array<int32_t, 6> segs{};
    uint32_t eflags = 0;
    uint32_t eip = 0;
    uint32_t cs = 0;
    fpu::FpuState fpu;  // a profile image's x87 unit
  };
  static Snapshot Take(const System& p);
  std::string Line(const System& p, const Snapshot& after) const;

  std::ofstream out_;
  long limit_ = 0;
  long lines_ = 0;
  long tick_ = 0;
  bool pending_ = false;  // a prefix ran: the next instruction completes the line
  Snapshot before_;
};

}  // namespace zavik
