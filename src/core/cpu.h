// The Cpu: the machine state (machine.h) with decode and execute, handed a bus and hooks
// (bus.h) through which alone it reaches the rest of the system. What it reads of the run
// (running, the single step mode, gate stops) and of the debugger (the code marks, the
// watched range, the comparison trace) is armed from outside; unarmed, the loop tests
// none of it per instruction.
#pragma once

#include <cstdint>
#include <vector>

#include "core/blocks/decoded.h"
#include "core/bus.h"
#include "core/machine.h"

namespace zavik {

struct DispatchTables;
// The tables of the legacy rules, which a Cpu starts with (core/decoder.h).
extern const DispatchTables LegacyDispatch;

// Why Cpu::Run stopped.
enum class LoopExit { Budget, Paused, Resume, EndTick, LeftLoop };

// The code addresses at which the loop calls CpuHooks::BeforeInstruction. Below Limit
// they are a byte map that covers at least the code memory while any address is marked,
// so the loop tests an address against the code's size only; higher ones (rare: past any
// real image) set `far`, and every address past the map is then handed to the hooks.
class CodeMarks {
 public:
  static constexpr uint32_t Limit = 1u << 24;

  // Marks exactly these addresses; none disarms.
  void Assign(const std::vector<uint32_t>& addresses);
  bool Armed() const { return armed_; }
  // Grows the map to cover `codeSize` bytes of code (the loop calls it before it runs).
  void Cover(uint32_t codeSize);
  const uint8_t* data() const { return marks_.data(); }
  // True when the loop must ask the hooks about `eip`, an address past the code memory.
  bool MarkedPastCode(uint32_t eip) const { return far_ || (eip < marks_.size() && marks_[eip] != 0); }
  // True when the map changed since the decoded blocks were last split at it (BlocksSplit):
  // what was decoded under other marks is split wrongly.
  bool Changed() const { return changed_; }
  void BlocksSplit() { changed_ = false; }

 private:
  void Rebuild();

  std::vector<uint32_t> addresses_;
  std::vector<uint8_t> marks_;
  uint32_t cover_ = 0;
  bool changed_ = false;
  bool far_ = false;
  bool armed_ = false;
};

// What run control lets the loop see; only run control writes it (RunControl), and it
// raises LoopAttention with every change.
struct CpuRun {
  bool running = true;     // false: the loop stops after the running instruction
  bool stepping = false;   // the single step mode: one instruction, then a stop
  bool gateStops = false;  // a far call to the gate logs itself and stops the run
};

struct Cpu : Machine {
  CpuBus* bus = nullptr;
  CpuHooks* hooks = nullptr;
  CpuRun run;
  // The handler tables of the image's profile (SelectProfile, core/decoder.h): chosen when
  // the image loads or a state is put back, never tested per instruction.
  const DispatchTables* tables = &LegacyDispatch;
  // Armed by the debugger: code addresses, and (in DataMemory) the watched range.
  CodeMarks codeMarks;
  // Armed by the console's "cmp" toggle: every subtraction goes to CpuHooks::Compare.
  bool traceCompares = false;
  // The address the last run paused at: the next run runs the instruction there first
  // without its code mark, so that going on from a breakpoint moves on.
  uint64_t resumePoint = NoResumePoint;
  static constexpr uint64_t NoResumePoint = ~uint64_t{0};
  // The decoded blocks the loop runs (core/blocks/). Tests may ask for the reference
  // engine instead, the loop that fetches and dispatches every instruction from its bytes.
  BlockCache blockCache;
  bool referenceEngine = false;

  // Runs up to `budget` instructions with all per-instruction bookkeeping (the trace ring,
  // the count, prefixes, single step, the code marks and the watched range).
  LoopExit Run(int64_t budget);

  // Drops the decoded code: for whoever writes into the code memory in place (the
  // debugger's memory writes).
  void CodeChanged() { CodeMemory.decoded = {}; }

  // Arms the code marks at exactly these addresses (none disarms); the loop looks at them
  // again after the running instruction.
  void MarkCode(const std::vector<uint32_t>& addresses) {
    codeMarks.Assign(addresses);
    LoopAttention = true;
  }

  // Asks the hooks to stop the run (anyone on this side of the bus may).
  void RequestStop(StopCause cause) { hooks->Stop(*this, cause); }
  void Trace(const std::string& line, bool withRegisters = true) { hooks->Trace(*this, line, withRegisters); }
  // The watched range of data memory: writes to [begin, end) reach CpuHooks::AfterWrite.
  void WatchWrites(bool on, uint64_t begin, uint64_t end) {
    watch_ = {on, begin, end};
    LoopAttention = true;
  }
  // The read-watched range: the handlers' reads of [begin, end) reach CpuHooks::AfterRead.
  void WatchReads(bool on, uint64_t begin, uint64_t end) {
    readWatch_ = {on, begin, end};
    LoopAttention = true;
  }
  // Puts the watched ranges on the data memory (a reload replaces the array).
  void ApplyWatch() {
    DataMemory.WatchWrites(watch_.on, watch_.begin, watch_.end);
    DataMemory.WatchReads(readWatch_.on, readWatch_.begin, readWatch_.end);
  }

 private:
  struct Watch {
    bool on = false;
    uint64_t begin = 0, end = 0;
  };
  Watch watch_;
  Watch readWatch_;
};

}  // namespace zavik
