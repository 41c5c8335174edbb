/*
 * Runs a private PulseAudio process for the tests. The constructor finds the program, makes a
 * temporary folder with its configuration, forks and execs the server, then polls the socket until
 * a connection succeeds. Whatever step fails leaves its reason in error_ and ends the constructor
 * early, so the destructor must cope with a missing folder or process. folder_ and pid_ record
 * what there is to clean up, and clients find the server through the variables that Environment()
 * derives from folder_.
 */
#include "support/sound_server.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace zavik::test {

namespace {

constexpr auto StartTimeLimit = std::chrono::seconds(20);
constexpr auto StopTimeLimit = std::chrono::seconds(5);

// Walks PATH the way a shell does and returns the first executable match, or "" when there is
// none. With "/a:/b" the first pass ends at the colon (to = 2) and tries "/a/name"; the second
// starts at 3, finds no colon, so to is clamped to the size 5; then from becomes 6 and the loop
// ends.
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t from = 0;
  while (from <= dirs.size()) {
    const size_t to = std::min(dirs.find(':', from), dirs.size());
    const std::string candidate = dirs.substr(from, to - from) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    from = to + 1;
  }
  return "";
}

// True when something accepts connections on the Unix socket at `path`.
bool Accepts(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path is a fixed array that must also hold the terminating zero, so a path exactly as long
  // as the array is refused too.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// A null sink as the default, the native protocol on a socket of the folder's own, and
// nothing that looks for hardware, a session bus or other servers.
std::string Configuration(const std::string& socket) {
  return "load-module module-null-sink sink_name=zavik_tests\n"
         "load-module module-native-protocol-unix auth-anonymous=1 socket=" + socket + "\n"
         "set-default-sink zavik_tests\n";
}

}  // namespace

SoundServer::SoundServer() {
  const std::string program = FindProgram("pulseaudio");
  if (program.empty()) {
    error_ = "pulseaudio is not installed (scripts/setup installs it)";
    return;
  }
  std::string folder = (fs::temp_directory_path() / "zavik-sound-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    error_ = "no folder for the sound server: " + std::string(std::strerror(errno));
    return;
  }
  folder_ = folder;
  for (const char* sub : {"/runtime", "/home", "/config"}) fs::create_directories(folder_ + sub);
  std::ofstream(folder_ + "/server.pa") << Configuration(folder_ + "/native");

  // Everything the child needs is made before the fork: after it, only exec.
  std::vector<std::string> env = {"PULSE_RUNTIME_PATH=" + folder_ + "/runtime", "PULSE_STATE_PATH=" + folder_ + "/runtime",
                                  "XDG_RUNTIME_DIR=" + folder_ + "/runtime", "HOME=" + folder_ + "/home",
                                  "XDG_CONFIG_HOME=" + folder_ + "/config", "PATH=/usr/bin:/bin"};
  // -n skips the default startup script, so only the server.pa given with -F is loaded. The server
  // stays in the foreground, which keeps the forked pid the one to wait for and signal, and an
  // idle time of -1 keeps it running between clients.
  std::vector<std::string> args = {program, "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                   "--disallow-exit=no", "--log-target=file:" + folder_ + "/server.log",
                                   "-F", folder_ + "/server.pa"};
  std::vector<char*> argv, envp;
  // The pointers refer into the strings of args and env, so neither vector may change from here
  // until the exec.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    // The server goes when the test process goes, even when it is killed.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no death signal would ever come; a changed
    // parent pid reveals that case.
    if (::getppid() != parent) ::_exit(127);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (pid_ < 0) {
    error_ = "cannot start pulseaudio: " + std::string(std::strerror(errno));
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + StartTimeLimit;
  while (!Accepts(folder_ + "/native")) {
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the server runs and its pid once it has ended. That call
    // also reaps it, so pid_ is reset: the number may be reused, and the destructor must not
    // signal a stranger.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      std::ifstream log(folder_ + "/server.log");
      error_ = "pulseaudio ended at its start: " + std::string(std::istreambuf_iterator<char>(log), {});
      return;
    }
    // pid_ is kept here, so the destructor still stops a server that started but never answered.
    if (std::chrono::steady_clock::now() > deadline) {
      error_ = "pulseaudio takes no connections after 20 s";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

SoundServer::~SoundServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + StopTimeLimit;
    int status = 0;
    // Polls for up to 5 seconds to let the server finish after SIGTERM, then kills it; the
    // blocking waitpid after that leaves no zombie.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if (!folder_.empty()) {
    std::error_code ec;
    // The error_code overload reports failure without throwing, which matters in a destructor.
    fs::remove_all(folder_, ec);
  }
}

std::vector<std::pair<std::string, std::string>> SoundServer::Environment() const {
  return {{"PULSE_SERVER", "unix:" + folder_ + "/native"}, {"PULSE_RUNTIME_PATH", folder_ + "/runtime"}};
}

void SoundServer::UseInThisProcess() const {
  for (const auto& [name, value] : Environment()) ::setenv(name.c_str(), value.c_str(), 1);
}

SoundServer& SoundServer::Shared() {
  // Built once, on the first call, and destroyed at normal process exit, which stops the server.
  static SoundServer server;
  return server;
}

}  // namespace zavik::test
