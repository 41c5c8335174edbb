// zavik-run's output files: the console log, the state as JSON, the data memory and the
// windows' screenshots (and the saved state's folder, which its own writer fills). They are opened (and the screenshots' folder made) before the
// first tick, so a path that cannot be written is found at once, as bad usage; they are
// written when the run ends.
#pragma once

#include <string>

#include "host/headless/parsed.h"
#include "host/headless/runner_options.h"
#include "services/regularfile.h"

namespace zavik {

struct System;

// A file opened for writing, not yet changed: it is emptied only when it is written.
class OutputFile {
 public:
  OutputFile() = default;
  // "" or what is wrong: "cannot write PATH: Is a directory".
  std::string Open(const std::string& path);
  bool IsOpen() const { return static_cast<bool>(fd_); }
  const std::string& Path() const { return path_; }
  // Replaces the file's contents with `bytes`; "" or what went wrong.
  std::string Write(const std::string& bytes) const;

 private:
  std::string path_;
  UniqueFd fd_;
  bool regular_ = false;
};

class Outputs {
 public:
  // Opens every output the options name; the error says which cannot be written.
  static Parsed<Outputs> Open(const RunOptions& options);
  // Writes every output; a failure is reported on stderr ("zavik-run: cannot write
  // PATH: why"), the others are still written. False when one failed.
  bool Write(const System& p, long ticks, const std::string& end) const;
  // True when --output names a file for the debug output (else it goes to stdout).
  bool HasDebugOutputFile() const { return debugOutput_.IsOpen(); }
  // Writes the debug output into its file; false (reported on stderr) when that failed.
  bool WriteDebugOutput(const std::string& bytes) const;

 private:
  OutputFile log_, state_, memory_, debugOutput_;
  std::string screenshotDir_;
};

// The state file's JSON: registers, selectors, counters, how the run ended, the console's
// caption, the open windows and the toggles.
std::string StateJson(const System& p, long ticks, const std::string& end);

}  // namespace zavik
