// One gdb connection's conversation: bytes from the client framed into packets
// (gdb_packet.h), acknowledged while acknowledgements are on, answered by the Target, and
// the requests to resume and the ^C interrupts kept for the caller that runs the guest.
// A broken packet is answered "-" and changes nothing. Pure: the bytes to send go to a
// function the caller gives.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/gdb_packet.h"
#include "debugger/gdb_target.h"

namespace zavik::gdb {

class Stub {
 public:
  using Sender = std::function<void(std::string_view)>;
  Stub(Target& target, Sender send) : target_(target), send_(std::move(send)) {}

  // A new client: acknowledgements on, nothing half read or waiting.
  void Reset();
  // Reads what the client sent: answers its packets at once, keeps resumes and interrupts.
  void Feed(std::string_view bytes);
  // The oldest resume asked for and not yet taken, or Resume::None.
  Resume TakeResume();
  // True when a ^C came since the last call.
  bool TakeInterrupt();
  // Sends the stop reply (after a resume has run its course).
  void SendStop(const Stop& stop);
  // A packet of our own (an "O" console line).
  void SendPacket(std::string_view payload);
  // Broken packets seen (each was answered "-").
  int Rejected() const { return rejected_; }

 private:
  Target& target_;
  Sender send_;
  PacketReader reader_;
  std::vector<WireEvent> events_;
  std::deque<Resume> resumes_;
  bool interrupt_ = false;
  bool acks_ = true;
  int rejected_ = 0;
};

}  // namespace zavik::gdb
