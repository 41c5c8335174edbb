#include "core/loop.h"

#include <cstring>

#include "console/format.h"
#include "core/decoder.h"
#include "player.h"
#include "services/dispatch.h"
#include "services/signals.h"
#include "services/timer.h"
#include "shell/ending.h"

namespace zavik {

namespace {

void Fetch(Machine& m) {
  // Fetching ignores CS; bytes past the end of CodeMemory, or at negative offsets, read 0.
  const uint32_t eip = m.EIP;
  if (eip < m.CodeMemory.size) {
    std::memcpy(m.InstrBytes.data(), m.CodeMemory.bytes.data() + eip, InstrBytesLength);
  } else {
    m.InstrBytes.fill(0);
  }
  if (static_cast<int32_t>(eip) < 0) m.InstrBytes.fill(0);
}

}  // namespace

LoopExit RunInstructions(Player& p, int64_t budget) {
  Machine& m = p.m;
  for (int64_t n = 0; n < budget; ++n) {
    Fetch(m);
    m.InstrStart = m.EIP;
    m.EIP += 1;
    m.EipTrace[m.EipTraceNext] = m.InstrStart;
    m.EipTraceNext = (m.EipTraceNext + 1) & 127;
    Execute(p);
    m.InstrCount += 1;
    if (m.PrefixLife > 0) m.PrefixLife -= 1;
    if (p.con.Check1[TEmu] && p.con.Check1[TStep]) {
      LogWithRegisters(p, "STEP : " + HexBytes(m.InstrBytes.data(), 10) + " OpCode");
      p.con.Set(TEmu, false);
    }
    if (!p.con.Check1[TEmu]) return LoopExit::Paused;
    if (p.svc.ResumePending) return LoopExit::Resume;
  }
  return LoopExit::Budget;
}

void RunTick(Player& p) {
  TimerExpiryCheck(p);
  SignalDeliveryStep(p);
  if (WaitCheck(p)) return;
  ResumeStep(p);
  if (!p.con.Check1[TEmu]) {
    p.host.SetConsoleVisible(true);
    return;
  }
  RunInstructions(p, p.m.TickBudget);
  const Machine& m = p.m;
  if (p.svc.ResumePending)
    p.con.SetCaption("Quenlo [ips:" + std::to_string(m.InstrCount) + "] <<SIGNAL>>");
  else
    p.con.SetCaption("Quenlo [ips:" + std::to_string(m.InstrCount) + "] (" + Hex(m.EIP, 8) + ")");
  if (m.InstrCount >= 0x40000 && p.disp.WindowTable[0].hwnd == 0) {
    MessageBox(p, "強制終了されます。");
    UnloadConsole(p);
  }
}

}  // namespace zavik
