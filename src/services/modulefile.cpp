#include "services/modulefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "services/state.h"

namespace zavik {

ModuleFile::ModuleFile(const ModuleEntry& entry, FileAccess access) {
  if (entry.Path.empty()) {
    errno_ = EINVAL;  // no name, or a refused one: not a missing file
    error_ = "no file attached";
    return;
  }
  int flags = O_CLOEXEC;
  switch (access) {
    case FileAccess::Read: flags |= O_RDONLY; break;
    case FileAccess::ReadWrite: flags |= O_RDWR | O_CREAT; break;
    case FileAccess::WriteNoTruncate: flags |= O_WRONLY | O_CREAT; break;
  }
  if (entry.Named) flags |= O_NOFOLLOW;
  fd_ = ::open(entry.Path.c_str(), flags, 0666);
  if (fd_ < 0) {
    errno_ = errno;
    error_ = entry.Path + ": " + std::strerror(errno_);
    return;
  }
  // Only regular files: a folder or a device is no module.
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    errno_ = EISDIR;
    error_ = entry.Path + ": not a regular file";
    ::close(fd_);
    fd_ = -1;
  }
}

ModuleFile::~ModuleFile() {
  if (fd_ >= 0) ::close(fd_);
}

FileOutcome ModuleFile::Outcome() const {
  if (fd_ >= 0) return FileOutcome::Done;
  return errno_ == ENOENT ? FileOutcome::NotFound : FileOutcome::Failed;
}

int64_t ModuleFile::Length() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

int64_t ModuleFile::ReadAt(int64_t position, uint8_t* into, int64_t count) const {
  int64_t done = 0;
  while (fd_ >= 0 && done < count) {
    const ssize_t n = ::pread(fd_, into + done, static_cast<size_t>(count - done), position + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

bool ModuleFile::WriteAt(int64_t position, const uint8_t* from, int64_t count) {
  int64_t done = 0;
  while (fd_ >= 0 && done < count) {
    const ssize_t n = ::pwrite(fd_, from + done, static_cast<size_t>(count - done), position + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return fd_ >= 0;
}

bool ModuleFile::Truncate(int64_t length) { return fd_ >= 0 && ::ftruncate(fd_, length) == 0; }

}  // namespace zavik
