/*
 * Starts zavik-run as a gdb server, finds its port in the text it writes to standard error, and
 * times reverse steps sent over a plain blocking socket. Client does the packet exchange, one
 * request and one reply at a time. Only completed steps are kept, and the RESULT line is printed
 * even when there are none, with zeros.
 */
#include "reverse_bench.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "debugger/gdb_packet.h"

namespace zavik::bench {

namespace {

// Where the heap soak stands when the steps begin: far into a long run (some 600 ticks).
constexpr long StopAt = 3000000;

class Client {
 public:
  explicit Client(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ok_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~Client() {
    if (fd_ >= 0) ::close(fd_);
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  bool Ok() const { return ok_; }
  // Sends a packet and reads up to the reply's checksum; the reply's payload.
  std::string Ask(const std::string& payload) {
    const std::string frame = gdb::Frame(payload);
    if (::send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL) < 0) return "";
    std::string got;
    char c = 0;
    int after = -1;
    while (::recv(fd_, &c, 1, 0) == 1) {
      // Skips whatever comes before the reply's opening '$', such as the acknowledgement of the
      // request.
      if (got.empty() && c != '$') continue;  // the "+"
      got.push_back(c);
      // Counts the two checksum digits after '#' and stops there, since another recv would block
      // on an open connection with nothing more to send.
      if (c == '#') after = 0;
      else if (after >= 0 && ++after == 2) break;
    }
    ::send(fd_, "+", 1, MSG_NOSIGNAL);
    // Strips the '$' in front and the '#' with its two digits behind: "$T05#b9" has 7 characters,
    // so substr(1, 3) gives "T05".
    return got.size() > 4 ? got.substr(1, got.size() - 4) : "";
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

}  // namespace

void PrintReverseStepResult(int steps) {
  QProcess run;
  run.start(ZAVIK_RUN_PROGRAM, {"--gdb", "0", "--stop-at-instr", QString::number(StopAt),
                                QString(ZAVIK_BENCH_DIR) + "/bench_heap_soak.bin"});
  std::string err;
  int port = 0;
  const std::regex waiting("127\\.0\\.0\\.1:([0-9]+)");
  // At most 600 waits of 100 ms, about a minute, and fewer when the process exits first.
  for (int i = 0; i < 600 && port == 0 && run.state() != QProcess::NotRunning; ++i) {
    run.waitForReadyRead(100);
    err += run.readAllStandardError().toStdString();
    std::smatch m;
    if (std::regex_search(err, m, waiting)) port = std::stoi(m[1]);
  }
  std::vector<double> ms;
  if (port != 0) {
    Client client(port);
    // In gdb's protocol "?" asks why the target stopped and a reply with T reports a stop, so
    // timing begins only once the guest stands still.
    if (client.Ok() && client.Ask("?").rfind('T', 0) == 0) {
      for (int i = 0; i < steps; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (client.Ask("bs").rfind('T', 0) != 0) break;
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      }
      client.Ask("k");
    }
  }
  // Gives the process ten seconds to end by itself before it is killed.
  run.waitForFinished(10000);
  if (run.state() != QProcess::NotRunning) run.kill();
  std::sort(ms.begin(), ms.end());
  std::printf("RESULT reverse_step ms_per_step=%.2f worst_ms=%.2f instructions=%ld steps=%zu\n",
              ms.empty() ? 0.0 : ms[ms.size() / 2], ms.empty() ? 0.0 : ms.back(), StopAt, ms.size());
}

}  // namespace zavik::bench
