// Runs a C test program twice, natively and as a guest in zavik-run, and gives both
// outputs: the guest's debug output (port 0xE9, --output FILE) and the native program's
// standard output.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "support/testkit.h"

namespace zavik::test {

struct ProgramRun {
  int status = -1;
  std::string output;
};

inline std::string ShellQuoted(const std::string& s) { return "'" + s + "'"; }

// Runs a shell command; its standard output, its exit status.
inline ProgramRun RunCommand(const std::string& command) {
  ProgramRun r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buf{};
  size_t n = 0;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.output.append(buf.data(), n);
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The guest's printed output, the run's exit status (0: the program ended with AppExit).
// `extra` are more zavik-run options (quoted already).
inline ProgramRun RunGuest(const std::string& image, int ticks, const std::string& extra = "") {
  const std::string out = TempDir("guest-output") + "/output.txt";
  ProgramRun r = RunCommand(ShellQuoted(ZAVIK_RUN) + " --ticks " + std::to_string(ticks) + " --output " +
                            ShellQuoted(out) + " " + extra + " " + ShellQuoted(image) + " 2>&1");
  const std::string messages = r.output;
  r.output = Slurp(out);
  if (r.status != 0) r.output += "\n[zavik-run: " + messages + "]";
  return r;
}

// The first line where two outputs differ, for a readable failure.
inline std::string FirstDifference(const std::string& expected, const std::string& actual) {
  size_t line = 1, start = 0;
  for (size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
    if (expected[i] != actual[i]) {
      const size_t endE = expected.find('\n', start), endA = actual.find('\n', start);
      return "line " + std::to_string(line) + ":\n  native: " + expected.substr(start, endE - start) +
             "\n  guest:  " + actual.substr(start, endA - start);
    }
    if (expected[i] == '\n') {
      ++line;
      start = i + 1;
    }
  }
  return expected.size() == actual.size() ? "" : "one output is longer, from line " + std::to_string(line);
}

}  // namespace zavik::test
