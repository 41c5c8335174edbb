// The gdb stub's transport: a TCP socket on 127.0.0.1 only, one client at a time. The
// listening socket stays open for the whole run, so that a debugger that has detached can
// attach again. Reads wait with poll and a time limit, so that the caller can go on
// running the guest between them and still see gdb's ^C.
#pragma once

#include <string>
#include <string_view>

#include "services/regularfile.h"

namespace zavik {

class GdbSocket {
 public:
  GdbSocket() = default;
  GdbSocket(const GdbSocket&) = delete;
  GdbSocket& operator=(const GdbSocket&) = delete;

  // Listens on 127.0.0.1:`port` (0: a free port the system picks; Port() tells which).
  // False with `error` when it cannot.
  bool Listen(int port, std::string& error);
  int Port() const { return port_; }

  // Takes a waiting client, waiting up to `timeoutMs` (-1: until one comes, or until
  // `wakeFd` becomes readable, when it is not -1). A client already connected stays.
  bool Accept(int timeoutMs, int wakeFd = -1);
  bool Connected() const { return client_.get() >= 0; }
  // What the client has sent, waiting up to `timeoutMs` for the first byte (-1: until
  // something comes or `wakeFd` is readable). False when the client has gone (it is then
  // let go); true with `bytes` empty when nothing came in time.
  bool Read(std::string& bytes, int timeoutMs, int wakeFd = -1);
  // Sends all of `bytes`; false (the client let go) when it cannot.
  bool Write(std::string_view bytes);
  void Hangup() { client_ = UniqueFd{}; }
  // The descriptors, for an event loop to watch (-1 when there is none).
  int ListenFd() const { return listen_.get(); }
  int ClientFd() const { return client_.get(); }

 private:
  UniqueFd listen_;
  UniqueFd client_;
  int port_ = 0;
};

}  // namespace zavik
