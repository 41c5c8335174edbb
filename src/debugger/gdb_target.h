// The commands of gdb's remote protocol for one guest: registers (the i386 core, EFLAGS,
// the six selectors, the x87 registers), memory through GdbAddressMap, breakpoints and
// watchpoints as the player's own (debugger/breakpoints.h, so every front end shows
// them) and read and access watchpoints, the thread queries of a single thread, the target description, and `monitor`.
// What runs the guest is not done here: a packet that resumes it comes back as a Resume
// for the caller, who runs the guest through run control and asks StopReply when it
// stops. Pure: no sockets, no clock.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "debugger/gdb_address.h"

namespace zavik {

struct System;

namespace gdb {

enum class Resume { None, Continue, Step, ReverseContinue, ReverseStep, Detach, Kill };

struct Reply {
  std::string text;  // the payload to send
  bool send = true;  // false: nothing is sent now (a resume answers with its stop)
  Resume resume = Resume::None;
  bool noAck = false;  // QStartNoAckMode accepted: no "+" from here on
};

// Why the guest stopped, for the stop reply.
struct Stop {
  enum Kind { Signal, Breakpoint, Watch, Exited, HistoryBegin, HistoryEnd } kind = Signal;
  int signal = 5;            // Signal: SIGTRAP (5) after a step, SIGINT (2) after ^C
  uint64_t address = 0;      // Watch: gdb's address of the byte written (or read)
  enum Access { Write, Read, Both } access = Write;  // Watch: which of gdb's watchpoints
  int exitCode = 0;          // Exited
  int breakId = 0;           // Breakpoint: the player's breakpoint that hit

  static Stop Of(Kind kind) {
    Stop s;
    s.kind = kind;
    return s;
  }
  static Stop BreakpointHit(int id) {
    Stop s;
    s.kind = Breakpoint;
    s.breakId = id;
    return s;
  }
  static Stop Signalled(int signal) {
    Stop s;
    s.signal = signal;
    return s;
  }
  static Stop WatchAt(uint64_t address, Access access = Write) {
    Stop s;
    s.kind = Watch;
    s.address = address;
    s.access = access;
    return s;
  }
  static Stop ExitedWith(int code) {
    Stop s;
    s.kind = Exited;
    s.exitCode = code;
    return s;
  }
};

// What the target asks of the session that runs it.
class Control {
 public:
  // A `monitor` command's output ("" and false: unknown command).
  virtual bool Monitor(std::string_view command, std::string& output) = 0;
  // True when bs and bc can run.
  virtual bool Reversible() const = 0;

 protected:
  ~Control() = default;
};

// The register numbers of the target description.
inline constexpr int RegEip = 8, RegEflags = 9, RegFirstSegment = 10, RegFirstX87 = 16, RegFirstX87Control = 24;
inline constexpr int RegisterCount = 32;
// The target description (qXfer:features:read:target.xml).
std::string_view TargetXml();

// The stop the guest of `p` stands at: its end, a new hit of a breakpoint or watchpoint
// (HitSerial past `seenHits`, which it moves on), else a trap, or SIGINT when
// `interrupted` (which it clears).
class Target;
Stop StopOf(const System& p, const Target& target, uint64_t& seenHits, bool& interrupted);

class Target {
 public:
  Target(System& p, Control& control);

  Reply Handle(std::string_view packet);
  // "T05thread:1;..." and the like; remembered for "?".
  std::string StopReply(const Stop& stop);
  // gdb's breakpoints and watchpoints removed (a detach, a new connection).
  void ForgetBreakpoints();
  // gdb's address of the data the watch with player id `id` covers at data offset `offset`.
  uint64_t WatchAddress(int id, uint32_t offset) const;
  const GdbAddressMap& Map() const { return map_; }

 private:
  Reply Query(std::string_view packet);
  Reply ReadRegisters() const;
  Reply WriteRegisters(std::string_view hex);
  Reply ReadRegister(std::string_view args) const;
  Reply WriteRegister(std::string_view args);
  Reply ReadMemory(std::string_view args) const;
  Reply WriteMemory(std::string_view args, bool binary);
  Reply Breakpoint(std::string_view args, bool insert);
  Reply VCont(std::string_view args);
  Reply Features(std::string_view args) const;
  Reply MonitorCommand(std::string_view hex);
  static std::string HexPlainLower(uint64_t value);
  std::string RegisterHex(int n) const;
  bool SetRegister(int n, const uint8_t* bytes, size_t length);

  System& p_;
  Control& control_;
  GdbAddressMap map_;
  // gdb's breakpoints: (type, gdb address, length) to the player's breakpoint id.
  struct Key {
    int type = 0;
    uint64_t address = 0;
    uint64_t length = 0;
    auto operator<=>(const Key&) const = default;
  };
  std::map<Key, int> breaks_;
  std::string lastStop_ = "S05";
};

}  // namespace gdb
}  // namespace zavik
