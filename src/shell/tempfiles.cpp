/*
 * Supplies a folder and a process tag for building temporary paths, and writes a whole buffer to a
 * new file at a given path.
 */
#include "shell/tempfiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace zavik {

std::string ChooseTempFolder() {
  std::string folder;
  for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
    const char* v = std::getenv(name);
    // A variable set to an empty string counts as unset, so the next name is tried.
    if (v && *v) {
      folder = v;
      break;
    }
  }
  if (folder.empty()) {
    std::error_code ec;
    folder = std::filesystem::temp_directory_path(ec).string();
    if (ec || folder.empty()) folder = "/tmp";
  }
  // The fallback above keeps folder non-empty, which back() requires.
  if (folder.back() != '/') folder += '/';
  return folder;
}

std::string ProcessTag() { return std::to_string(::getpid()); }

bool WritePrivateFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  // write may take fewer bytes than asked, so each pass resumes at done; an empty buffer leaves an
  // empty file.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The message is built before close, which could change errno.
      error = path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close.
  if (::close(fd) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace zavik
