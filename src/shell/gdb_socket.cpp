/*
 * Carries the debugger's bytes over blocking sockets, with a poll before each accept and receive
 * so that the caller's time limit holds. Listen comes first, then Accept fills the client slot
 * that Read and Write use. A failed transfer empties that slot, and the listener stays open for
 * the next Accept.
 */
#include "shell/gdb_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace zavik {

namespace {

// Waits until `fd` (or `wakeFd`) is readable: 1 for fd, 0 for neither in time, -1 for the wake.
int WaitReadable(int fd, int timeoutMs, int wakeFd) {
  std::array<pollfd, 2> fds{pollfd{fd, POLLIN, 0}, pollfd{wakeFd, POLLIN, 0}};
  const nfds_t count = wakeFd >= 0 ? 2 : 1;
  for (;;) {
    const int n = ::poll(fds.data(), count, timeoutMs);
    if (n < 0 && errno == EINTR) {
      if (wakeFd >= 0) return -1;  // a signal: the caller looks at its pipe
      continue;
    }
    // A poll error other than an interruption counts as nothing in time.
    if (n <= 0) return 0;
    // `fd` wins when both are ready. Any event counts, hangup and error included, so that the
    // following call on the socket meets the condition itself.
    if (fds[0].revents != 0) return 1;
    return -1;
  }
}

}  // namespace

bool GdbSocket::Listen(int port, std::string& error) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) {
    error = std::string("cannot make a socket: ") + std::strerror(errno);
    return false;
  }
  // Lets a new run bind the port while connections of the last one still linger in TIME_WAIT.
  const int one = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd.get(), 1) != 0) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
    return false;
  }
  // With port 0 the system chose the number at bind, so it is read back from the socket.
  socklen_t len = sizeof addr;
  ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  listen_ = std::move(fd);
  return true;
}

bool GdbSocket::Accept(int timeoutMs, int wakeFd) {
  if (Connected()) return true;
  if (listen_.get() < 0 || WaitReadable(listen_.get(), timeoutMs, wakeFd) != 1) return false;
  UniqueFd fd(::accept4(listen_.get(), nullptr, nullptr, SOCK_CLOEXEC));
  if (fd.get() < 0) return false;
  // Sends small packets at once instead of holding them back to be joined with later ones.
  const int one = 1;
  ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  client_ = std::move(fd);
  return true;
}

bool GdbSocket::Read(std::string& bytes, int timeoutMs, int wakeFd) {
  bytes.clear();
  if (!Connected()) return false;
  // A timeout and a wake look alike here: true with no bytes, the client kept.
  if (WaitReadable(client_.get(), timeoutMs, wakeFd) != 1) return true;
  std::array<char, 4096> buffer{};
  ssize_t n = 0;
  do n = ::recv(client_.get(), buffer.data(), buffer.size(), 0);
  while (n < 0 && errno == EINTR);
  // Zero means the peer closed its side; either way the client is dropped.
  if (n <= 0) {
    Hangup();
    return false;
  }
  bytes.assign(buffer.data(), static_cast<size_t>(n));
  return true;
}

bool GdbSocket::Write(std::string_view bytes) {
  while (!bytes.empty() && Connected()) {
    // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE, which by default
    // ends the process.
    const ssize_t n = ::send(client_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Hangup();
      return false;
    }
    // A send may take only part: if 300 of 1000 bytes went, the loop goes on with the other 700.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return Connected();
}

}  // namespace zavik
