// Host files behind module handles: opened for one command and closed again.
#pragma once

#include <cstdint>
#include <string>

#include "services/regularfile.h"

namespace zavik {

struct ModuleEntry;

// How an attach or a resize went, as the outcome signal tells the application.
enum class FileOutcome : uint32_t { Done = 0, NotFound = 1, Failed = 15 };

enum class FileAccess { Read, ReadWrite, WriteNoTruncate };

// An open host file (RAII). Only a regular file is used, and the open never blocks (a
// FIFO or a device at the name is refused). A path named by the application is never
// opened through a link; files a missing one is created for (ReadWrite, WriteNoTruncate)
// get mode 0666 less the umask.
class ModuleFile {
 public:
  ModuleFile(const ModuleEntry& entry, FileAccess access);

  bool IsOpen() const { return static_cast<bool>(fd_); }
  FileOutcome Outcome() const;
  // The host's description of the failure ("" when open).
  const std::string& Error() const { return error_; }
  // The file's length, or -1.
  int64_t Length() const;
  // Reads up to `count` bytes at `position`; returns how many were read.
  int64_t ReadAt(int64_t position, uint8_t* into, int64_t count) const;
  // Writes `count` bytes at `position`; false on a failure.
  bool WriteAt(int64_t position, const uint8_t* from, int64_t count);
  bool Truncate(int64_t length);

 private:
  UniqueFd fd_;
  int errno_ = 0;
  std::string error_;
};

}  // namespace zavik
