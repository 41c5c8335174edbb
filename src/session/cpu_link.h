// The Cpu's bus and hooks as the player answers them: the gate to the services, port I/O
// in the log, boxes through the host, breakpoints and watches of the debugger, the run
// control's stops and the console's log as the trace sink.
#pragma once

#include "core/bus.h"

namespace zavik {

struct System;

class CpuLink final : public CpuBus, public CpuHooks {
 public:
  explicit CpuLink(System& p) : p_(p) {}
  CpuLink(const CpuLink&) = delete;
  CpuLink& operator=(const CpuLink&) = delete;

  void GateCall(Cpu& cpu, int32_t selector) override;
  bool ListPending(const Cpu& cpu) const override;
  uint32_t PortIn(Cpu& cpu, uint32_t port, int width) override;
  void PortOut(Cpu& cpu, uint32_t port, int width, uint32_t value) override;
  void Notice(Cpu& cpu, const std::string& text) override;
  void EndingBox(Cpu& cpu, const std::string& text, const std::string& reason) override;
  void DebugOutput(Cpu& cpu, uint8_t byte) override;
  std::string CodeAddressText(const Cpu& cpu, uint32_t address) override;

  bool BeforeInstruction(Cpu& cpu, uint32_t eip) override;
  void AfterWrite(Cpu& cpu, uint32_t offset, uint32_t length, uint32_t before, uint32_t after) override;
  void AfterRead(const Cpu& cpu, uint32_t offset, uint32_t length) override;
  void Stop(Cpu& cpu, StopCause cause) override;
  void Trace(Cpu& cpu, const std::string& line, bool withRegisters) override;
  void Compare(Cpu& cpu, uint32_t a, uint32_t b, uint32_t result) override;

 private:
  System& p_;
};

}  // namespace zavik
