// The desktop's gdb stub (--gdb PORT, Run > Wait for debugger…): the same stub as
// zavik-run's, driven by the event loop. The socket is watched by the event loop; gdb's
// requests become the console's toggles through the one input entry (so a recording sees
// them), and after each tick a resumed guest that has stopped is reported. Going back in
// time (bs, bc) is zavik-run's timeline (session/time_travel.h): the ticks since gdb came
// are written down with their input (session/live_ticks.h) and run again from a state,
// the host's clock held at the readings they took; the windows then show the instant gdb
// went back to.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>
#include <string>

#include "debugger/gdb_stub.h"
#include "debugger/gdb_target.h"
#include "session/live_ticks.h"
#include "session/time_travel.h"
#include "shell/gdb_socket.h"

class QTimer;

namespace zavik {

class QtHost;
struct System;

class GdbLink final : public QObject, private gdb::Control {
 public:
  // `tick` is the execution tick's timer: after each tick a stop is looked for.
  GdbLink(System& player, QTimer& tick, QtHost& host);
  ~GdbLink() override;

  // Listens on 127.0.0.1:`port` and pauses the guest until gdb comes; "" or what went wrong.
  std::string Listen(int port);
  bool Listening() const { return socket_.ListenFd() >= 0; }
  int Port() const { return socket_.Port(); }

 private:
  bool Monitor(std::string_view command, std::string& output) override;
  bool Reversible() const override { return true; }

  void Accept();
  void Read();
  void AfterTick();
  void Resume(gdb::Resume r);
  void Toggle(int index, bool on);
  void Closed();
  // After going back: the past from here on runs anew, the windows show where it stands.
  void WentBack();
  LiveTicks::HostTime HeldClock();

  System& p_;
  QtHost& host_;
  bool holding_ = false;      // the clock is held while the past runs again
  bool wasTickClock_ = false;  // the clock's kind before it was held
  LiveTicks ticks_;
  TimeTravel past_;
  GdbSocket socket_;
  std::unique_ptr<gdb::Target> target_;
  std::unique_ptr<gdb::Stub> stub_;
  std::unique_ptr<QSocketNotifier> listenNote_, clientNote_;
  uint64_t seenHits_ = 0;
  bool interrupted_ = false;
  bool waiting_ = false;  // a resume is running: its stop is still to be sent
};

}  // namespace zavik
