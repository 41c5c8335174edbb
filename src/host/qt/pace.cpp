/*
 * Changes how often the console's tick timer fires and keeps the guest's clock in step with it.
 * The toggles, the held key and the rate setting go through SetSpeed, which sends the input, picks
 * the guest's clock and then sets the timers. AfterTick counts ticks for the readout and, away
 * from normal speed, advances the clock and sends the refreshes itself.
 */
#include "host/qt/pace.h"

#include <QTimer>
#include <cmath>

#include "console/system.h"
#include "host/qt/emu.h"
#include "host/qt/qt_host.h"
#include "host/qt/settings.h"
#include "session/input.h"
#include "session/run_control.h"

namespace zavik {

Pace::Pace(QtHost& host, System& player, Emu& console)
    : QObject(&console), host_(host), player_(player), console_(console), fastRate_(DesktopSettings().FastForwardRate()) {
  // After each tick (this connection follows the console's own, which runs the tick).
  connect(&console_.Timer1(), &QTimer::timeout, this, &Pace::AfterTick);
  second_.start();
}

QString Pace::SpeedText(double speed) {
  if (speed == 0) return tr("unlimited");
  if (speed < 1) return QStringLiteral("1/%1x").arg(static_cast<int>(std::lround(1 / speed)));
  return QStringLiteral("%1x").arg(static_cast<int>(speed));
}

void Pace::SetSpeed(double speed) {
  if (player_.Ended() || speed == speed_) return;
  SendInput(player_, {.kind = InputKind::Speed, .x = speed});
  const bool wasNormal = speed_ == 1;
  speed_ = speed;
  // The guest's clock: the wall clock at normal speed, the ticks' otherwise, each going on
  // from where the other stood.
  if (wasNormal && speed_ != 1) {
    host_.UseTickClock(true);
    untilRefreshMs_ = RefreshMs;
  } else if (!wasNormal && speed_ == 1) {
    host_.UseTickClock(false);
  }
  ApplyTimers();
  if (onMessage) onMessage(tr("Speed %1").arg(SpeedText(speed_)));
}

void Pace::ApplyTimers() {
  QTimer& tick = console_.Timer1();
  // Speed 0 is kept out of the division; a zero interval fires whenever the event loop has nothing
  // else to do. From a 20 ms tick, 4x gives 5 ms and 0.5 gives 40 ms.
  tick.setInterval(speed_ == 0 ? 0 : static_cast<int>(std::lround(Emu::Timer1Interval / speed_)));
  // Under another speed the clock refreshes come with the ticks (AfterTick).
  if (speed_ == 1) {
    // Timer2 is started only beside a running tick timer, so a change of speed while the ticks are
    // stopped leaves it stopped.
    if (tick.isActive() && !console_.Timer2().isActive()) console_.Timer2().start();
  } else {
    console_.Timer2().stop();
  }
}

// Unlimited is 0, numerically below 1, so it needs its own test to count as fast.
void Pace::ToggleFastForward() { SetSpeed(speed_ > 1 || speed_ == 0 ? 1 : fastRate_); }

void Pace::ToggleSlowMotion() { SetSpeed(speed_ > 0 && speed_ < 1 ? 1 : 0.5); }

void Pace::HoldFastForward() {
  // A repeated press must not get past here: beforeHold_ would become the fast rate, and letting
  // go would not slow the run down.
  if (holding_) return;
  holding_ = true;
  beforeHold_ = speed_;
  SetSpeed(fastRate_);
}

void Pace::ReleaseFastForward() {
  if (!holding_) return;
  holding_ = false;
  SetSpeed(beforeHold_);
}

void Pace::SetFastForwardRate(int rate) {
  fastRate_ = rate;
  DesktopSettings().SetFastForwardRate(rate);
  if (speed_ > 1 || speed_ == 0) SetSpeed(rate);
}

void Pace::FrameAdvance() {
  if (player_.Ended()) return;
  if (player_.run.Running()) {
    SendInput(player_, {.kind = InputKind::Debug, .code = static_cast<int>(DebugVerb::Pause)});
    return;
  }
  SendInput(player_, {.kind = InputKind::Debug, .code = static_cast<int>(DebugVerb::Advance)});
}

QString Pace::Readout() const { return tr("%1, %2 ticks/s").arg(SpeedText(speed_)).arg(ticksPerSecond_); }

void Pace::AfterTick() {
  if (player_.Ended()) return;
  if (second_.elapsed() >= 1000) {
    ticksPerSecond_ = static_cast<int>(player_.run.Ticks() - ticksAtSecond_);
    ticksAtSecond_ = player_.run.Ticks();
    second_.restart();
  }
  if (speed_ == 1 || player_.Busy()) return;
  host_.AdvanceTickClock(TickSeconds);
  // Takes 20 ms off a 25 ms countdown and carries the remainder: from 25 it goes to 5, -15
  // (refresh, 10), -10 (15), -5 (20), 0 (25), so five ticks send four refreshes.
  for (untilRefreshMs_ -= static_cast<int>(TickSeconds * 1000); untilRefreshMs_ <= 0; untilRefreshMs_ += RefreshMs)
    if (!player_.Ended()) SendInput(player_, {.kind = InputKind::ClockRefresh});
}

}  // namespace zavik
