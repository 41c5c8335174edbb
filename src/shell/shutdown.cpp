#include <filesystem>
#include <system_error>

#include "console/system.h"
#include "services/state.h"
#include "shell/shell.h"
#include "shell/state.h"

namespace zavik {

namespace {

// Deletes a temporary file; a missing one is skipped without a message.
void RemoveQuietly(const std::string& path) {
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace

void ShutdownCleanup(System& p) {
  if (p.svc.ToneLooping) {
    p.host.StopSound();
    p.svc.ToneLooping = false;
  }
  if (p.svc.ToneFileMade) RemoveQuietly(p.sh.ToneFilePath);
  if (p.sh.ImageRestored) RemoveQuietly(p.sh.TempFolder + ProgramName(p.sh) + "_" + p.sh.TempTag + ".bin");
}

}  // namespace zavik
