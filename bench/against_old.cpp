/*
 * Starts the other binary as a child process for each pair, picks its figure out of the captured
 * standard output, and takes the matching figures of this build and of Unicorn through the
 * callbacks in OwnRuns. Each pair is printed and flushed when it is done and also kept in vectors,
 * whose medians make up the closing RESULT line. A pair without a positive old figure ends the
 * comparison at once, so no RESULT line follows.
 */
#include "against_old.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

extern char** environ;

namespace zavik::bench {

namespace {

// The old build's --c-workload-once figure, read from its output through a pipe (no
// shell: the path is run as it is).
std::optional<double> OldMips(const std::string& oldBench) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  const char* mode = "--c-workload-once";
  std::vector<char*> argv = {const_cast<char*>(oldBench.c_str()), const_cast<char*>(mode), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, oldBench.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write end before it reads: read reports the end of the data only
  // once no write end is open, so the loop below would otherwise never finish.
  close(fds[1]);
  std::string out;
  char buffer[256];
  for (ssize_t n; spawned == 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  const std::string key = "ours_mips=";
  const size_t at = out.find(key);
  if (at == std::string::npos) return std::nullopt;
  // atof stops at the first character that cannot belong to a number, so "ours_mips=812.5 x" gives
  // 812.5. Text that is no number gives 0, which PrintAgainstOld rejects.
  return std::atof(out.c_str() + at + key.size());
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

bool PrintAgainstOld(const std::string& oldBench, int pairs, const OwnRuns& own) {
  std::vector<double> olds, ours, unicorns, ratiosOld, ratiosUnicorn;
  for (int i = 1; i <= pairs; ++i) {
    const std::optional<double> old = OldMips(oldBench);
    if (!old || *old <= 0) {
      std::fprintf(stderr, "zavik-bench: %s --c-workload-once gave no figure\n", oldBench.c_str());
      return false;
    }
    const double mine = own.ours();
    const std::optional<double> unicorn = own.unicorn();
    olds.push_back(*old);
    ours.push_back(mine);
    // The ratio is taken within the pair, so the median ratio need not equal the quotient of the
    // two median speeds.
    ratiosOld.push_back(mine / *old);
    std::printf("pair %d: old %.1f MIPS, ours %.1f MIPS", i, *old, mine);
    if (unicorn && *unicorn > 0) {
      unicorns.push_back(*unicorn);
      ratiosUnicorn.push_back(mine / *unicorn);
      std::printf(", unicorn %.1f MIPS", *unicorn);
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  std::printf("RESULT c_workload_against old_mips=%.1f ours_mips=%.1f unicorn_mips=%.1f ratio_old=%.3f ratio_unicorn=%.3f\n",
              Median(olds), Median(ours), Median(unicorns), Median(ratiosOld), Median(ratiosUnicorn));
  return true;
}

}  // namespace zavik::bench
