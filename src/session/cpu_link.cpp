#include "session/cpu_link.h"

#include "console/console.h"
#include "console/format.h"
#include "console/system.h"
#include "core/cpu.h"
#include "debugger/breakpoints.h"
#include "services/dispatch.h"
#include "services/state.h"
#include "session/run_control.h"

namespace zavik {

namespace {

// " at 000012AB [ips:00001234]": where the port access happened.
std::string PortLogSuffix(const Cpu& cpu) {
  return " at " + Hex(cpu.InstrStart, 8) + " [ips:" + DecPadded(cpu.InstrCount, 8) + "]";
}

const char* AccumulatorName(int width) { return width == 1 ? "AL" : width == 2 ? "AX" : "EAX"; }
const char* WidthName(int width) { return width == 1 ? "byte" : width == 2 ? "word" : "dword"; }

}  // namespace

// While writes are watched, the services' writes into the watched ranges are found by
// comparing them around the call.
void CpuLink::GateCall(Cpu&, int32_t selector) {
  if (!p_.dbg.Watching()) [[likely]] {
    ApiDispatch(p_, selector);
    return;
  }
  ServiceWriteWatch watch(p_);
  ApiDispatch(p_, selector);
  watch.Report();
}

bool CpuLink::ListPending(const Cpu&) const { return p_.svc.ResumePending; }

// No devices: input reads all ones; with "I/O" on, the access is logged.
uint32_t CpuLink::PortIn(Cpu& cpu, uint32_t port, int width) {
  if (p_.con.Check1[TIo])
    p_.con.Log.Prepend("I/O:IN " + std::string(AccumulatorName(width)) + "=(0x" + Hex(port, 4) + ")" +
                       PortLogSuffix(cpu));
  return 0xFFFFFFFFu;
}

// Output goes nowhere; with "I/O" on it is logged, and the host then processes its
// pending events once, so the log shows during a long run.
void CpuLink::PortOut(Cpu& cpu, uint32_t port, int width, uint32_t value) {
  if (!p_.con.Check1[TIo]) return;
  p_.con.Log.Prepend("I/O:OUT " + std::string(WidthName(width)) + " (0x" + Hex(port, 4) + "), 0x" +
                     Hex(value, 2 * width) + PortLogSuffix(cpu));
  Yield(p_);
}

void CpuLink::Notice(Cpu&, const std::string& text) { MessageBox(p_, text); }

void CpuLink::EndingBox(Cpu&, const std::string& text, const std::string& reason) {
  p_.host.EndingBox(text, BoxIcon::None, reason);
  // What an event during the box asked for (a close of the console) comes first, as after
  // any box.
  p_.RaiseDeferred();
}

void CpuLink::DebugOutput(Cpu&, uint8_t byte) { p_.con.Output.Write(byte); }

std::string CpuLink::CodeAddressText(const Cpu&, uint32_t address) {
  const std::string where = p_.dbg.symbols.Describe(address);
  return Hex(address, 8) + (where.empty() ? "" : " " + where);
}

bool CpuLink::BeforeInstruction(Cpu&, uint32_t eip) { return CodeBreakHit(p_, eip); }

void CpuLink::AfterWrite(Cpu&, uint32_t offset, uint32_t length, uint32_t before, uint32_t after) {
  WatchedWrite(p_, offset, length, before, after);
}

void CpuLink::AfterRead(const Cpu&, uint32_t offset, uint32_t length) { WatchedRead(p_, offset, length); }

void CpuLink::Stop(Cpu&, StopCause cause) { p_.run.Stopped(cause); }

void CpuLink::Trace(Cpu&, const std::string& line, bool withRegisters) {
  if (withRegisters) {
    LogWithRegisters(p_, line);
  } else {
    p_.con.Log.Prepend(line);
  }
}

void CpuLink::Compare(Cpu&, uint32_t a, uint32_t b, uint32_t result) { CompareTrace(p_, a, b, result); }

}  // namespace zavik
