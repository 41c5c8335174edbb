// Files that come from outside the player (an image, an events file, a module's host
// file): opened without blocking and used only when they are regular files, so that a
// folder, a FIFO or a device is refused at once with a clear reason instead of hanging or
// being read without end.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace zavik {

// An owned file descriptor, closed when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// An opened regular file, or why there is none.
struct RegularFile {
  UniqueFd fd;
  int64_t size = 0;    // at the time of the open
  int error = 0;       // the errno of a failure (ENOENT: no such file)
  std::string why;     // the failure in words: "No such file or directory", "not a regular file"...

  explicit operator bool() const { return static_cast<bool>(fd); }
};

// Opens `path` with `flags` (O_RDONLY, O_RDWR | O_CREAT, O_WRONLY | O_NOFOLLOW...) and
// `mode` for a file that is created. The open never blocks (a FIFO without a writer, a
// device) and the descriptor is kept only when fstat says it is a regular file; it is then
// an ordinary blocking descriptor, closed on exec.
RegularFile OpenRegularFile(const std::string& path, int flags, mode_t mode = 0666);

// Reads up to `count` bytes at `position`, through short reads and interruptions; returns
// how many were read (fewer at the end of the file), or -1 on a read error.
int64_t ReadAt(int fd, int64_t position, uint8_t* into, int64_t count);

// The whole of a regular file of at most `limit` bytes; nullopt with `error` set ("PATH:
// why", or "PATH: larger than N bytes") otherwise. The size is checked before anything is
// allocated.
std::optional<std::string> ReadRegularText(const std::string& path, int64_t limit, std::string& error);

}  // namespace zavik
