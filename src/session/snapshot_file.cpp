// Loading a state as a whole, and state files on disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/system.h"
#include "session/snapshot.h"

namespace zavik {

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

std::string Why(const std::string& path) { return path + ": " + std::strerror(errno); }

}  // namespace

bool LoadState(System& p, const uint8_t* bytes, size_t length, HostClock& clock, LoadNotes& notes,
               std::string& error) {
  PlayerState state;
  if (!DecodeState(p, bytes, length, state, error)) return false;
  clock = state.clock;
  notes = ApplyState(p, state);
  return true;
}

bool WriteStateFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  // Written whole under a fresh name in the same folder, then renamed over the target: a
  // save that fails half way leaves the file that was there.
  std::string temp = path + ".XXXXXX";
  Fd fd(::mkstemp(temp.data()));
  if (fd.get() < 0) {
    error = Why(temp);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = Why(path);
      ::unlink(temp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // mkstemp makes the file private; a state file gets the usual mode of a new file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd.get(), 0666 & ~mask);
  if (::fsync(fd.get()) != 0 || ::close(fd.release()) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
    error = Why(path);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool ReadStateFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  return ReadStateFile(path, MaxStateFileLength(), bytes, error);
}

bool ReadStateFile(const std::string& path, uint64_t limit, std::vector<uint8_t>& bytes, std::string& error) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    error = Why(path);
    return false;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    error = path + ": not a regular file";
    return false;
  }
  if (static_cast<uint64_t>(st.st_size) > limit) {
    error = path + ": too large for a state file (" + std::to_string(st.st_size) + " bytes; at most " +
            std::to_string(limit) + ")";
    return false;
  }
  bytes.assign(static_cast<size_t>(st.st_size), 0);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = Why(path);
      return false;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return true;
}

}  // namespace zavik
