#include "host/qt/gdb_link.h"

#include <QTimer>

#include "console/console.h"
#include "console/system.h"
#include "core/cpu.h"
#include "debugger/breakpoints.h"
#include "session/input.h"
#include "session/budget.h"
#include "session/run_control.h"

namespace zavik {

GdbLink::GdbLink(System& player, QTimer& tick) : p_(player) {
  connect(&tick, &QTimer::timeout, this, &GdbLink::AfterTick);
}

// The program's end may close the desktop before a tick reports it: gdb hears of it here.
GdbLink::~GdbLink() {
  if (stub_ && target_ && p_.Ended()) stub_->SendStop(gdb::StopOf(p_, *target_, seenHits_, interrupted_));
}

std::string GdbLink::Listen(int port) {
  if (Listening()) return "";
  std::string error;
  if (!socket_.Listen(port, error)) return error;
  listenNote_ = std::make_unique<QSocketNotifier>(socket_.ListenFd(), QSocketNotifier::Read);
  connect(listenNote_.get(), &QSocketNotifier::activated, this, &GdbLink::Accept);
  Toggle(TEmu, false);
  return "";
}

void GdbLink::Toggle(int index, bool on) {
  if (!p_.Ended() && p_.con.Check1[index] != on)
    SendInput(p_, {.kind = InputKind::Toggle, .code = index, .on = on});
}

void GdbLink::Accept() {
  if (socket_.Connected() || !socket_.Accept(0)) return;
  // A fresh conversation each time: the target reads the image as it now is.
  gdb::Control& control = *this;
  target_ = std::make_unique<gdb::Target>(p_, control);
  stub_ = std::make_unique<gdb::Stub>(*target_, [this](std::string_view b) { socket_.Write(b); });
  clientNote_ = std::make_unique<QSocketNotifier>(socket_.ClientFd(), QSocketNotifier::Read);
  connect(clientNote_.get(), &QSocketNotifier::activated, this, &GdbLink::Read);
  // The guest stops for the debugger.
  Toggle(TEmu, false);
  seenHits_ = p_.dbg.HitSerial();
  waiting_ = false;
  target_->StopReply(gdb::StopOf(p_, *target_, seenHits_, interrupted_));
}

void GdbLink::Closed() {
  // Called from the notifier's own signal: it goes when the event loop is back.
  if (clientNote_) clientNote_.release()->deleteLater();
  stub_.reset();
  target_.reset();
  waiting_ = false;
}

void GdbLink::Read() {
  std::string bytes;
  if (!socket_.Read(bytes, 0)) {
    // gdb went without a detach: the guest goes on, as after one.
    Closed();
    Toggle(TEmu, true);
    return;
  }
  stub_->Feed(bytes);
  if (stub_->TakeInterrupt() && waiting_) {
    interrupted_ = true;
    Toggle(TEmu, false);
    AfterTick();
  }
  // A resume may end the conversation (a detach, a kill).
  while (stub_) {
    const gdb::Resume r = stub_->TakeResume();
    if (r == gdb::Resume::None) break;
    Resume(r);
  }
}

void GdbLink::Resume(gdb::Resume r) {
  switch (r) {
    case gdb::Resume::Continue:
    case gdb::Resume::Detach:
      p_.dbg.RemoveOneShots();
      Toggle(TStep, false);
      Toggle(TEmu, true);
      waiting_ = r == gdb::Resume::Continue;
      if (r == gdb::Resume::Detach) {
        socket_.Hangup();
        Closed();
      }
      return;
    case gdb::Resume::Step:
      // As Run > Step one instruction: the next tick runs one and pauses again.
      Toggle(TStep, true);
      Toggle(TEmu, true);
      waiting_ = true;
      return;
    case gdb::Resume::Kill:
      socket_.Hangup();
      Closed();
      if (!p_.Ended()) SendInput(p_, {.kind = InputKind::CloseConsole});
      return;
    default:
      stub_->SendStop(gdb::Stop::Signalled(5));
      return;
  }
}

void GdbLink::AfterTick() {
  if (!waiting_ || !stub_) return;
  if (!p_.Ended() && p_.run.Running()) return;
  waiting_ = false;
  // The step toggle stays as gdb left it only while gdb steps.
  Toggle(TStep, false);
  stub_->SendStop(gdb::StopOf(p_, *target_, seenHits_, interrupted_));
}

bool GdbLink::Monitor(std::string_view command, std::string& output) {
  if (command == "log" || command.substr(0, 4) == "log ") {
    const Log& log = p_.con.Log;
    for (size_t row = 0; row < log.LineCount() && row < 20; ++row) output += log.Line(row) + "\n";
    if (output.empty()) output = "the log is empty\n";
    return true;
  }
  if (command.substr(0, 7) == "toggle ") {
    const std::string caption(command.substr(7));
    const int index = ToggleIndex(caption);
    if (index < 0 || index == TEmu) {
      output = "no toggle " + caption + " to set here\n";
      return true;
    }
    Toggle(index, !p_.con.Check1[index]);
    output = caption + (p_.con.Check1[index] ? " on\n" : " off\n");
    return true;
  }
  if (command == "instructions") {
    output = InstructionsLine(p_.cpu);
    return true;
  }
  output = "monitor commands: log, toggle CAPTION, instructions\n";
  return command == "help";
}

}  // namespace zavik
