// zavik-run's --trace: a line for each instruction run, written as the run goes, up to a
// limit of lines: the tick, CS:EIP, the symbol, the bytes, the disassembly and the
// registers the instruction changed.
//
//   000012 0007:0000002E main+0x3        B8 01 00 00 00        mov eax, 0x1 ; EAX=00000001
//
// A prefix byte runs as an instruction of its own; its line is the one of the instruction
// it belongs to. A repeated string instruction has a line for each repetition.
//
// Lines are gathered in a buffer and written in large pieces; the file is complete when
// the limit is reached and when the trace is destroyed.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/fpu/float80.h"
#include "host/headless/trace_columns.h"
#include "session/tick.h"

namespace zavik {

struct System;

class InstructionTrace : public InstructionObserver {
 public:
  InstructionTrace() = default;
  ~InstructionTrace() override;
  InstructionTrace(const InstructionTrace&) = delete;
  InstructionTrace& operator=(const InstructionTrace&) = delete;

  // "" or what is wrong with the file.
  std::string Open(const std::string& path, long limit);
  void SetTick(long tick);
  bool Full() const { return lines_ >= limit_; }
  // Writes the lines gathered so far to the file.
  void Flush();

  void Before(const System& p) override;
  void After(const System& p) override;

 private:
  // What of the x87 unit a line shows.
  struct X87View {
    int top = 0;
    fpu::Float80 st0;
    bool st0Empty = false;
    uint16_t status = 0;
    uint16_t control = 0;
    friend bool operator==(const X87View&, const X87View&) = default;
  };
  struct Snapshot {
    std::array<int32_t, 8> regs{};
    std::array<int32_t, 6> segs{};
    uint32_t eflags = 0;
    uint32_t eip = 0;
    X87View x87;  // a profile image's x87 unit
  };
  static void Take(const System& p, Snapshot& s);
  void AppendLine(const System& p, const Snapshot& after);
  char* AppendChanges(char* at, const Snapshot& after) const;
  // Room for `bytes` more in the buffer, written out first when it has too little.
  char* Room(size_t bytes);
  void Append(const std::string& text);

  std::ofstream out_;
  std::vector<char> text_;  // lines not yet written: the first `used_` bytes
  size_t used_ = 0;
  std::string tickText_;  // "000012 "
  TraceColumns columns_;
  long limit_ = 0;
  long lines_ = 0;
  bool pending_ = false;  // a prefix ran: the next instruction completes the line
  Snapshot before_;
  Snapshot after_;
};

}  // namespace zavik
