#include "debugger/gdb_stub.h"

namespace zavik::gdb {

void Stub::Feed(std::string_view bytes) {
  events_.clear();
  reader_.Feed(bytes, events_);
  for (const WireEvent& e : events_) {
    switch (e.kind) {
      case WireKind::Packet: {
        if (acks_) send_("+");
        // Packets that came after a resume wait their turn only as resumes do: the
        // others (a "?" while running) are answered now.
        const Reply reply = target_.Handle(e.payload);
        if (reply.send) send_(Frame(reply.text));
        if (reply.noAck) acks_ = false;
        if (reply.resume != Resume::None) resumes_.push_back(reply.resume);
        break;
      }
      case WireKind::Interrupt: interrupt_ = true; break;
      case WireKind::Rejected:
        ++rejected_;
        if (acks_) send_("-");
        break;
      case WireKind::Ack:
      case WireKind::Nak: break;  // replies are not sent again: TCP does not lose them
    }
  }
}

void Stub::Reset() {
  reader_ = PacketReader{};
  resumes_.clear();
  interrupt_ = false;
  acks_ = true;
}

Resume Stub::TakeResume() {
  if (resumes_.empty()) return Resume::None;
  const Resume r = resumes_.front();
  resumes_.pop_front();
  return r;
}

bool Stub::TakeInterrupt() {
  const bool was = interrupt_;
  interrupt_ = false;
  return was;
}

void Stub::SendStop(const Stop& stop) { send_(Frame(target_.StopReply(stop))); }

void Stub::SendPacket(std::string_view payload) { send_(Frame(payload)); }

}  // namespace zavik::gdb
