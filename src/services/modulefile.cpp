/*
 * Gives a module command one host file for as long as the object lives: the constructor makes the
 * only open and keeps the errno and text of a failure, and the other methods work at explicit
 * positions on that descriptor. Without an open file they report failure or zero bytes, so a
 * caller may skip the check.
 */
#include "services/modulefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "services/state.h"

namespace zavik {

ModuleFile::ModuleFile(const ModuleEntry& entry, FileAccess access) {
  if (entry.Path.empty()) {
    errno_ = EINVAL;  // no name, or a refused one: not a missing file
    error_ = "no file attached";
    return;
  }
  int flags = 0;
  switch (access) {
    case FileAccess::Read: flags |= O_RDONLY; break;
    case FileAccess::ReadWrite: flags |= O_RDWR | O_CREAT; break;
    case FileAccess::WriteNoTruncate: flags |= O_WRONLY | O_CREAT; break;
  }
  // A file picked in the dialog may be a link; a name from the application may not. O_NOFOLLOW
  // tests just the last component of the path.
  if (entry.Named) flags |= O_NOFOLLOW;
  RegularFile file = OpenRegularFile(entry.Path, flags, 0666);
  if (!file) {
    errno_ = file.error;
    error_ = entry.Path + ": " + file.why;
    return;
  }
  fd_ = std::move(file.fd);
}

FileOutcome ModuleFile::Outcome() const {
  if (fd_) return FileOutcome::Done;
  return errno_ == ENOENT ? FileOutcome::NotFound : FileOutcome::Failed;
}

int64_t ModuleFile::Length() const {
  struct stat st {};
  if (!fd_ || ::fstat(fd_.get(), &st) != 0) return -1;
  return st.st_size;
}

// An error ends the loop like the end of the file, so the result counts the bytes before it.
int64_t ModuleFile::ReadAt(int64_t position, uint8_t* into, int64_t count) const {
  int64_t done = 0;
  while (fd_ && done < count) {
    const ssize_t n = ::pread(fd_.get(), into + done, static_cast<size_t>(count - done), position + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

bool ModuleFile::WriteAt(int64_t position, const uint8_t* from, int64_t count) {
  int64_t done = 0;
  while (fd_ && done < count) {
    const ssize_t n = ::pwrite(fd_.get(), from + done, static_cast<size_t>(count - done), position + done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as a failure, or the loop could spin.
    if (n <= 0) return false;
    done += n;
  }
  return static_cast<bool>(fd_);
}

bool ModuleFile::Truncate(int64_t length) { return fd_ && ::ftruncate(fd_.get(), length) == 0; }

}  // namespace zavik
