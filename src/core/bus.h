// The two interfaces through which the Cpu reaches the rest of the system: the bus (the
// far-call gate, port I/O, what a guest instruction may show or end) and the hooks (the
// debugger's and run control's view of the running instruction stream). The Cpu is handed
// one of each and never reaches further; whoever builds it implements them.
#pragma once

#include <cstdint>
#include <string>

namespace zavik {

struct Cpu;

// Why the Cpu asks the run to stop after the running instruction.
enum class StopCause {
  Step,        // the single step mode ran its one instruction
  Int3,        // INT3: the run pauses in step mode
  Breakpoint,  // a breakpoint of the debugger hit
  GateToggle,  // a far call to the gate while gate stops are armed ("API")
  Fault,       // a refused write, a division error, a broken list: the run pauses in step mode
  Pause,       // an undefined opcode, a refused command: the run pauses, step mode as it was
};

class CpuBus {
 public:
  // CALL FAR to the system-call gate: the services run the command list at DS:EBX.
  virtual void GateCall(Cpu& cpu, int32_t selector) = 0;
  // True while a command list waits to be resumed: the loop leaves after the instruction.
  virtual bool ListPending(const Cpu& cpu) const = 0;
  // IN and OUT; `width` is 1, 2 or 4 bytes, the port DX.
  virtual uint32_t PortIn(Cpu& cpu, uint32_t port, int width) = 0;
  virtual void PortOut(Cpu& cpu, uint32_t port, int width, uint32_t value) = 0;
  // A message box for the user (events are processed while it is open).
  virtual void Notice(Cpu& cpu, const std::string& text) = 0;
  // Shows the box `text` that tells the user of the end at once for `reason` (what an
  // event during the box asked for unwinds from here, as after any box).
  virtual void EndingBox(Cpu& cpu, const std::string& text, const std::string& reason) = 0;
  // A byte the guest of a profile image wrote to its debug output port (0xE9).
  virtual void DebugOutput(Cpu& cpu, uint8_t byte) = 0;
  // A code address as messages show it: 8 hexadecimal digits, and " symbol+offset" when
  // the loaded symbols name it.
  virtual std::string CodeAddressText(const Cpu& cpu, uint32_t address) = 0;

 protected:
  ~CpuBus() = default;
};

class CpuHooks {
 public:
  // Before the instruction at `eip`, when the code marks hold it (a breakpoint, a step
  // target, a run-to address): true stops the run before it, with nothing fetched.
  virtual bool BeforeInstruction(Cpu& cpu, uint32_t eip) = 0;
  // A store of `length` (1 to 4) bytes at `offset` of data memory that may touch the
  // watched range: `before` and `after` are the bytes, little-endian.
  virtual void AfterWrite(Cpu& cpu, uint32_t offset, uint32_t length, uint32_t before, uint32_t after) = 0;
  // A load of `length` (1 to 4) bytes at `offset` of data memory by the running
  // instruction, just made, that may touch the read-watched range.
  virtual void AfterRead(const Cpu& cpu, uint32_t offset, uint32_t length) = 0;
  // The run stops after the running instruction.
  virtual void Stop(Cpu& cpu, StopCause cause) = 0;
  // The trace sink: a line for the log, under the register dump when `withRegisters`.
  virtual void Trace(Cpu& cpu, const std::string& line, bool withRegisters) = 0;
  // The comparison trace of a subtraction (only while compares are traced).
  virtual void Compare(Cpu& cpu, uint32_t a, uint32_t b, uint32_t result) = 0;

 protected:
  ~CpuHooks() = default;
};

}  // namespace zavik
