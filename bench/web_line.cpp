/*
 * Gets the browser's speed by running a Node script as a child process and picking the figure out
 * of its text. The child's two output streams share one pipe, so its error messages end up in the
 * note printed when no positive figure is found. Without the three build macros, only a note about
 * configuring is printed.
 */
#include "web_line.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(ZAVIK_WEB_SITE) && defined(ZAVIK_WEB_MODULES) && defined(ZAVIK_WEB_BENCH_SCRIPT)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace zavik::bench {

#if defined(ZAVIK_WEB_SITE) && defined(ZAVIK_WEB_MODULES) && defined(ZAVIK_WEB_BENCH_SCRIPT)
namespace {

// Runs the program with an argument list (no shell), and returns what it wrote on its
// standard output and error.
std::string OutputOf(const std::vector<std::string>& argv) {
  int fds[2];
  if (pipe(fds) != 0) return "cannot make a pipe";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // The list must end in a null pointer. Its entries point into the strings of `argv`, which
  // outlive the spawn call.
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent holds a write end open, the read loop below would never see the end of the
  // output.
  close(fds[1]);
  std::string output;
  char buf[256];
  // Reads to the end before waiting: a child blocked on a full pipe would never exit.
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) output.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  if (spawned != 0) return "cannot start " + argv[0];
  int status = 0;
  waitpid(pid, &status, 0);
  return output;
}

}  // namespace

void PrintWebResult(const std::string& image, uint32_t halt, double nativeMips) {
  const std::string output = OutputOf({"node", ZAVIK_WEB_BENCH_SCRIPT, "--site", ZAVIK_WEB_SITE, "--modules",
                                       ZAVIK_WEB_MODULES, "--image", image, "--halt", std::to_string(halt)});
  // Stays 0 when the marker is absent, which counts as a failed run. From "mips=85.5 x" the text
  // after the 5 marker characters parses as 85.5.
  double webMips = 0;
  const size_t at = output.find("mips=");
  if (at != std::string::npos) webMips = std::atof(output.c_str() + at + 5);
  if (webMips <= 0) {
    std::printf("(the web line: the browser run failed: %s)\n", output.c_str());
    return;
  }
  std::printf("RESULT web c_workload_mips=%.1f native_player_mips=%.1f ratio=%.3f\n", webMips, nativeMips,
              nativeMips > 0 ? webMips / nativeMips : 0);
}
#else
void PrintWebResult(const std::string&, uint32_t, double) {
  std::printf("(the web line needs the browser build: configure with -DZAVIK_WEB=ON)\n");
}
#endif

}  // namespace zavik::bench
