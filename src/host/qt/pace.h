// The pace of the run on the desktop: normal speed (a tick each 20 ms of wall time),
// fast-forward (2x, 4x, 8x, unlimited), slow motion (1/2, 1/4), a tick's frame advance
// while paused, and the readout of the speed and of the ticks run per second.
//
// At normal speed the guest's clock is the wall clock. Under any other speed it runs with
// the ticks instead: each tick is 20 ms of the guest's time, and the clock refresh (Timer2)
// comes every 25 ms of that time, so that the guest's timers keep step with its code.
// Every change of speed and every frame advance goes through the input entry, so a
// recording holds them.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <functional>

namespace zavik {

struct System;
class Emu;
class QtHost;

class Pace : public QObject {
  Q_OBJECT

 public:
  // The speeds offered, slowest first; 0 is unlimited.
  static constexpr double Speeds[] = {0.25, 0.5, 1, 2, 4, 8, 0};
  static constexpr double TickSeconds = 0.020;
  static constexpr int RefreshMs = 25;

  Pace(QtHost& host, System& player, Emu& console);

  double Speed() const { return speed_; }
  void SetSpeed(double speed);
  // "1x", "4x", "1/2x", "unlimited".
  static QString SpeedText(double speed);

  // Latched: fast-forward at the chosen rate, or back to normal speed.
  void ToggleFastForward();
  void ToggleSlowMotion();
  // Held: fast-forward while the key is down, then the speed it had.
  void HoldFastForward();
  void ReleaseFastForward();
  // The rate of fast-forward (2, 4, 8; 0 unlimited), kept in the settings.
  int FastForwardRate() const { return fastRate_; }
  void SetFastForwardRate(int rate);

  // While paused: the next tick runs whole and the run pauses again. While it runs: pauses.
  void FrameAdvance();

  // Ticks run in the last whole second of wall time.
  int TicksPerSecond() const { return ticksPerSecond_; }
  // "4x, 200 ticks/s".
  QString Readout() const;

  // Called with a short message for the user (a change of speed).
  std::function<void(const QString&)> onMessage;

 private:
  void AfterTick();
  void ApplyTimers();

  QtHost& host_;
  System& player_;
  Emu& console_;
  double speed_ = 1;
  double beforeHold_ = 1;
  bool holding_ = false;
  int fastRate_ = 4;
  int untilRefreshMs_ = RefreshMs;
  QElapsedTimer second_;
  uint64_t ticksAtSecond_ = 0;
  int ticksPerSecond_ = 0;
};

}  // namespace zavik
