#include "services/dispatch.h"

#include <string>

#include "console/console.h"
#include "console/format.h"
#include "console/system.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "core/memory.h"
#include "display/commands.h"
#include "services/commands.h"
#include "services/signals.h"
#include "services/state.h"
#include "shell/ending.h"

namespace zavik {

namespace {

constexpr int32_t ApiGate = 0xC4;
constexpr int32_t SystemApiGate = 0xCC;
constexpr uint32_t LibraryInitCode = 0x04;
// The API gate yields to the host after every this many commands.
constexpr int YieldEvery = 8;

// A display command: it reads its own parameters, and the list goes on.
template <void (*Command)(System&)>
Next Display(System& p) {
  Command(p);
  return Next::Continue;
}

Next ListEnd(System&) { return Next::EndDispatch; }
Next NoEffect(System&) { return Next::Continue; }

using CommandFn = Next (*)(System&);

struct CommandEntry {
  uint32_t code;
  CommandFn run;
};

// The command table of the API gate, without LibraryInit (which also takes the peeked
// first parameter).
constexpr CommandEntry CommandTable[] = {
    {0x00, ListEnd},
    {0x08, AppExit},
    {0x0F, NoEffect},
    {0x10, SignalHandlerSet},
    {0x14, ScreenSizeGet},
    {0x18, SignalAck},
    {0x1C, NoEffect},
    {0x20, Display<WindowOpen>},
    {0x28, Display<TextboxOpen>},
    {0x30, Display<GraphicsBoxOpen>},
    {0x40, Display<PutString>},
    {0x4C, Display<ImageDraw>},
    {0x54, Display<LineDraw>},
    {0x58, Display<GraphicsBoxFlush>},
    {0x60, SignalBufferInit},
    {0x68, SignalDefine},
    {0x70, TimerTag},
    {0x74, TimerClose},
    {0x78, TimerSet},
    {0x80, SoundTrackOpen},
    {0x84, SoundTrackClose},
    {0x8C, SoundTrackTone},
    {0xA0, ModuleHandleInit},
    {0xA8, ModuleUnsupported},
    {0xAC, ModuleHandleMove},
    {0xC0, ModuleMap},
    {0xC4, ModuleUnmap},
    {0xC8, ModuleInfo},
    {0xE0, Display<FontDefine>},
    {0xE8, Display<FontsetSelect>},
    {0xEC, Display<TextDecode>},
    {0x118, RandomGet},
    {0x120, ModuleResize},
};

CommandFn FindCommand(uint32_t code) {
  for (const CommandEntry& e : CommandTable)
    if (e.code == code) return e.run;
  return nullptr;
}

void LogExecuteApi(System& p, uint32_t code) {
  p.con.Log.Prepend("ExecuteAPI:0x" + Hex(code, 4) + " [IPS:" + std::to_string(p.cpu.InstrCount) + "]");
  Yield(p);
}

// A code the table does not list: the register dump, with what followed the code when
// "LOG" is on; the run pauses ("step" keeps its state).
Next ReservedCommand(System& p, int32_t selector, uint32_t code) {
  LogWithRegisters(p, "Reserved API Function: [" + Hex(static_cast<uint32_t>(selector), 4) + "]" +
                          Hex(code, 4));
  if (p.con.Check1[TLog]) {
    for (int i = 0; i < 10; ++i) ReadParam(p);
    p.con.Log.Prepend("Param List (for debug):");
  }
  p.cpu.RequestStop(StopCause::Pause);
  return Next::EndDispatch;
}

// One command of the API gate: its code, the log line, the peek, the library check and
// the command itself.
Next ApiCommand(System& p, int32_t selector) {
  const uint32_t code = ReadParam(p);
  if (p.beforeCommand) p.beforeCommand(code, static_cast<uint32_t>(p.cpu.Regs[EBX]) - 4);
  if (p.con.Check1[TLog]) LogExecuteApi(p, code);
  const uint32_t firstParam = ReadDword(p.cpu, p.cpu.SegRegs[DS], p.cpu.Regs[EBX]);
  if (code != LibraryInitCode && !p.svc.LibraryInited) {
    p.con.Log.Prepend("API: No library init, yet.");
    p.cpu.RequestStop(StopCause::Fault);
    return Next::EndDispatch;
  }
  if (code == LibraryInitCode) return LibraryInit(p, firstParam);
  if (const CommandFn run = FindCommand(code)) return run(p);
  return ReservedCommand(p, selector, code);
}

// True when the list's next doubleword is the list end.
bool AtListEnd(const System& p) { return ReadDword(p.cpu, p.cpu.SegRegs[DS], p.cpu.Regs[EBX]) == 0; }

[[noreturn]] void EndEndlessList(System& p, int64_t bound) {
  EndRunawayList(p, "1回の呼び出しのコマンドが" + std::to_string(bound) + "個を超えました",
                 "command list: more than " + std::to_string(bound) + " commands in one dispatch");
}

void ApiGateList(System& p, int32_t selector) {
  for (int64_t performed = 0;;) {
    if (performed >= MaxCommandsPerDispatch && !AtListEnd(p)) EndEndlessList(p, MaxCommandsPerDispatch);
    if (ApiCommand(p, selector) == Next::EndDispatch) return;
    if (++performed % YieldEvery == 0) Yield(p);
  }
}

// The system API gate: "LOG" is on while its list runs; it knows the list end and ShellOpen.
void SystemGateList(System& p, int32_t selector) {
  p.con.Set(TLog, true);
  for (int64_t performed = 0;; ++performed) {
    if (performed >= MaxSystemCommandsPerDispatch && !AtListEnd(p))
      EndEndlessList(p, MaxSystemCommandsPerDispatch);
    const uint32_t code = ReadParam(p);
    if (p.con.Check1[TLog] && code != 0) LogExecuteApi(p, code);
    if (code == 0) {
      p.con.Set(TLog, false);
      return;
    }
    if (code == 0x20) {
      ShellOpen(p);
      continue;
    }
    MessageBox(p, "SYSTEM API:対応していないAPIコードです\n[" + Hex(static_cast<uint32_t>(selector), 4) + "]" +
                      Hex(code, 8));
  }
}

void UndefinedSelector(System& p, int32_t selector) {
  MessageBox(p, "ZAVIK API:定義されていないセレクタです\nSelector:" + Hex(static_cast<uint32_t>(selector), 4));
}

}  // namespace

void ApiDispatch(System& p, int32_t selector) {
  switch (selector & ~3) {
    case ApiGate:
      ApiGateList(p, selector);
      break;
    case SystemApiGate:
      SystemGateList(p, selector);
      break;
    default:
      UndefinedSelector(p, selector);
      break;
  }
  if (p.svc.ReturnPending) RestoreSignalFrame(p);
}

void EndRunawayList(System& p, const std::string& boxDetail, const std::string& reason) {
  MessageBox(p, "コマンドリストを続けられません\n" + boxDetail, BoxIcon::Exclamation);
  EndAtOnce(reason);
}

void SkipInline(System& p, const char* command, uint64_t bytes) {
  const uint64_t next = uint64_t{static_cast<uint32_t>(p.cpu.Regs[EBX])} + bytes;
  if (next > UINT32_MAX)
    EndRunawayList(p, std::string(command) + ":データがアドレス空間の終わりを越えます",
                   std::string(command) + ": inline data runs past the end of the address space");
  p.cpu.Regs[EBX] = static_cast<int32_t>(static_cast<uint32_t>(next));
}

uint32_t ReadParam(System& p) {
  const int32_t ebx = p.cpu.Regs[EBX];
  const uint32_t v = ReadDword(p.cpu, p.cpu.SegRegs[DS], ebx);
  if (p.con.Check1[TLog])
    p.con.Log.Prepend("[DS:EBX(" + Hex(static_cast<uint32_t>(p.cpu.SegRegs[DS]), 4) + ":" +
                      Hex(static_cast<uint32_t>(ebx), 8) + ")]:" + Hex(v, 8));
  p.cpu.Regs[EBX] = static_cast<int32_t>(static_cast<uint32_t>(ebx) + 4);
  return v;
}

}  // namespace zavik
