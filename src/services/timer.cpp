#include "services/timer.h"

#include <cmath>
#include <string>

#include "console/console.h"
#include "console/format.h"
#include "console/system.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "services/commands.h"
#include "services/dispatch.h"
#include "services/signals.h"
#include "services/state.h"
#include "shell/ending.h"

namespace zavik {

namespace {

constexpr int64_t DayMs = 86'400'000;
// A reading this much below the one before is the day turning over; a smaller step back
// is the host's clock being set back a little, not a new day.
constexpr int64_t MidnightDropMs = DayMs / 2;
constexpr int32_t MaxWholeSeconds = 1023;

// ClockMs as of now. Before the clock's first refresh (a program's first tick) it is read
// here, so that a time base taken then is the time of day and not 0, which would put the
// due time hours in the past and fire the timer at once.
int32_t ClockNow(System& p) {
  if (p.svc.LastTimeOfDayMs < 0) ClockRefresh(p);
  return p.svc.ClockMs;
}

void ReadIgnored(System& p, int count) {
  for (int i = 0; i < count; ++i) ReadParam(p);
}

[[noreturn]] void RunningTimerChanged(System& p) {
  MessageBox(p, "タイマ作動中に時間基点を変更しようとしました。\nタイマ設定で中断されました。");
  UnloadConsole(p);
}

// A question about an unsupported time-difference function: Yes goes on, No ends.
void AskToIgnore(System& p, const std::string& question, const std::string& notice) {
  if (MessageBox(p, question + "\n無視しますか？", BoxIcon::Exclamation, BoxButtons::YesNo)) return;
  MessageBox(p, notice);
  UnloadConsole(p);
}

// Option bit 7: the time-difference functions, which the player does not support.
Next TimeDifference(System& p, uint32_t options) {
  ReadParam(p);
  switch (options & 0x7F) {
    case 1:
      AskToIgnore(p, "タイマ時間差設定には対応していません", "タイマ時間差設定で中断されました。");
      break;
    case 2:
      if (!p.svc.TimerDiffAccepted) {
        AskToIgnore(p, "タイマ時間差取得には対応していません", "タイマ時間差取得で中断されました。");
        p.svc.TimerDiffAccepted = true;
      }
      break;
    default:
      MessageBox(p, "このタイマ時間ファンクションは対応していません。\napi=0x78\nopt=0x" + HexPlain(options) + ")");
      UnloadConsole(p);
  }
  ReadIgnored(p, 3);
  return Next::Continue;
}

// The interval [low, middle, high] in milliseconds: 10 fraction bits, at most 1023 whole
// seconds, computed as the guest's 32-bit arithmetic.
int32_t IntervalMs(uint32_t low, int32_t middle, int32_t high) {
  if (high > 0) middle = MaxWholeSeconds;
  if (middle > MaxWholeSeconds) middle = MaxWholeSeconds;
  const uint32_t t = static_cast<uint32_t>(middle) * 1024u + (low >> 22);
  return static_cast<int32_t>(t * 1000u) / 1024;
}

}  // namespace

Next TimerTag(System& p) {
  ReadParam(p);
  return Next::Continue;
}

Next TimerClose(System& p) {
  if (p.svc.TimerArmed) {
    p.con.Log.Prepend("TimerClose: Timer is active.");
    p.cpu.RequestStop(StopCause::Fault);
  }
  return Next::Continue;
}

Next TimerSet(System& p) {
  Services& s = p.svc;
  const uint32_t options = ReadParam(p);
  const uint32_t signal = ReadParam(p);
  if (options & 0x80) return TimeDifference(p, options);
  if (options & 0x20) {
    if (s.TimerArmed) RunningTimerChanged(p);
    s.TimerDue = ClockNow(p);
  }
  if (options & 0x01) s.TimerArmed = false;
  if (options & 0x02) {
    if (s.TimerArmed) RunningTimerChanged(p);
    if (options & 0x10) {
      const uint32_t low = ReadParam(p);
      const auto middle = static_cast<int32_t>(ReadParam(p));
      const auto high = static_cast<int32_t>(ReadParam(p));
      s.TimerDue = static_cast<int32_t>(static_cast<uint32_t>(s.TimerDue) +
                                        static_cast<uint32_t>(IntervalMs(low, middle, high)));
    }
    s.TimerArmed = true;
    s.TimerSignal = signal;
  }
  return Next::Continue;
}

void TimerExpiryCheck(System& p) {
  Services& s = p.svc;
  if (!s.TimerArmed || ClockNow(p) < s.TimerDue) return;
  PostEvent(p, ClassTimer, s.TimerSignal);
  s.TimerArmed = false;
}

void ClockRefresh(System& p) {
  Services& s = p.svc;
  const auto reading = static_cast<int64_t>(std::llround(p.host.TimeOfDay() * 1000.0));
  if (s.LastTimeOfDayMs >= 0 && reading < s.LastTimeOfDayMs - MidnightDropMs) s.ClockDays += 1;
  s.LastTimeOfDayMs = reading;
  s.ClockMs = static_cast<int32_t>(static_cast<uint32_t>(reading + s.ClockDays * DayMs));
}

}  // namespace zavik
