/*
 * Looks for a user-mode emulator along PATH and times whole runs of a program under it, each as a
 * child process of its own. FindQemu yields the full path that QemuSeconds takes, and RunOnce
 * folds every way a run can go wrong into a nonzero status.
 */
#include "qemu_runner.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <vector>

extern char** environ;

namespace zavik::bench {

namespace {

bool Executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

// One run: the program's exit status (-1 when it could not start or was killed).
int RunOnce(const std::string& qemu, const std::string& program) {
  std::vector<char*> argv = {const_cast<char*>(qemu.c_str()), const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  // posix_spawn does not search PATH, so `qemu` has to be a usable path already.
  if (posix_spawn(&pid, qemu.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::optional<std::string> FindQemu() {
  const char* path = std::getenv("PATH");
  // The name is the outer loop, so a qemu-i386 in the last folder still wins over a
  // qemu-i386-static in the first.
  for (const char* name : {"qemu-i386", "qemu-i386-static"}) {
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
      if (folder.empty()) continue;
      const std::string candidate = folder + "/" + name;
      if (Executable(candidate)) return candidate;
    }
  }
  return std::nullopt;
}

std::optional<double> QemuSeconds(const std::string& qemu, const std::string& program, int runs, std::string& error) {
  // Checked before any run, so that a missing build gets its own message instead of an emulator's
  // exit status.
  if (!Executable(program)) {
    error = "no static i386 build of the workload at " + program;
    return std::nullopt;
  }
  double best = 0;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const int status = RunOnce(qemu, program);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status != 0) {
      error = program + " under " + qemu + " ended with status " + std::to_string(status);
      return std::nullopt;
    }
    if (i == 0 || s < best) best = s;
  }
  return best;
}

}  // namespace zavik::bench
