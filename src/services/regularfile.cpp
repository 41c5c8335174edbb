/*
 * Opens host files and hands back a descriptor only after fstat has shown a regular file; each
 * refusal becomes a RegularFile without a descriptor but with an errno and a text. UniqueFd closes
 * the descriptor on the early returns. ReadRegularText builds on this, limits the size and then
 * reads through ReadAt.
 */
#include "services/regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace zavik {

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

// The self-check matters: without it a self-move would close the descriptor and lose it.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

namespace {

RegularFile Failure(int error, std::string why) {
  RegularFile f;
  f.error = error;
  f.why = std::move(why);
  return f;
}

}  // namespace

RegularFile OpenRegularFile(const std::string& path, int flags, mode_t mode) {
  // O_NONBLOCK keeps a FIFO without a writer from holding up the open.
  UniqueFd fd(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode));
  if (!fd) {
    const int error = errno;
    // A FIFO opened for writing without a reader, or a device without its hardware.
    if (error == ENXIO) return Failure(error, "not a regular file");
    return Failure(error, std::strerror(error));
  }
  struct stat st {};
  // Asking the descriptor, not the path, means the file checked is the file used, even if the name
  // is replaced meanwhile.
  if (::fstat(fd.get(), &st) != 0) {
    // Saved first, because later calls may change errno, among them the close of fd on return.
    const int error = errno;
    return Failure(error, std::strerror(error));
  }
  if (S_ISDIR(st.st_mode)) return Failure(EISDIR, std::strerror(EISDIR));
  if (!S_ISREG(st.st_mode)) return Failure(EINVAL, "not a regular file");
  const int status = ::fcntl(fd.get(), F_GETFL);
  if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
    const int error = errno;
    return Failure(error, std::strerror(error));
  }
  RegularFile f;
  f.fd = std::move(fd);
  f.size = st.st_size;
  return f;
}

int64_t ReadAt(int fd, int64_t position, uint8_t* into, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd, into + done, static_cast<size_t>(count - done), position + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += n;
  }
  return done;
}

std::optional<std::string> ReadRegularText(const std::string& path, int64_t limit, std::string& error) {
  const RegularFile f = OpenRegularFile(path, O_RDONLY);
  if (!f) {
    error = path + ": " + f.why;
    return std::nullopt;
  }
  if (f.size > limit) {
    error = path + ": larger than " + std::to_string(limit) + " bytes";
    return std::nullopt;
  }
  std::string text(static_cast<size_t>(f.size), '\0');
  const int64_t n = ReadAt(f.fd.get(), 0, reinterpret_cast<uint8_t*>(text.data()), f.size);
  if (n < 0) {
    error = path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  // The file may have shrunk since fstat; the unread tail is cut off.
  text.resize(static_cast<size_t>(n));
  return text;
}

}  // namespace zavik
