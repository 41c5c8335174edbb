// zavik-run's command line: the options, their table and the usage text made from it.
#pragma once

#include <string>
#include <vector>

#include "host/headless/parsed.h"

namespace zavik {

struct RunOptions {
  std::string image;
  std::string programPath;        // argv[0] of zavik-run
  long ticks = 3000;
  int budget = 0;                 // --budget: instructions per tick (0: the image's default)
  std::string eventsFile;         // "" for none
  std::vector<std::string> on;    // toggles switched on before the first tick
  bool answerYes = false;
  std::vector<std::string> choose;
  double clockSeconds = 12 * 3600.0;
  std::string logFile, screenshotDir, stateFile, memoryFile;
  std::string videoFile;          // "" for none
  int videoZoom = 1;
  bool realtime = false;
  bool keepTemp = false;
  std::string saveStateFile;      // a snapshot of the whole run at the end
  std::string loadStateFile;      // loaded after the image, before the first tick
  std::string replayFile;         // a recorded session to feed and compare
  std::string outputFile;         // a profile image's debug output (port 0xE9); "" for stdout
  // The debugger (runner_debug): symbols, where to stop, the trace and the prompt.
  std::string symbolsFile;        // "" for the file beside the image
  std::vector<std::string> breaks, breakApis, watches;  // as given: resolved after the start
  bool watchAfterStart = false;   // --watch-after-start: watches wait for the start-up's data copy
  std::string traceFile;
  long traceLimit = 1000000;
  bool debug = false;
  bool ticksGiven = false;        // --ticks was given (a gdb session has no limit otherwise)
  // The gdb stub (runner_gdb): its port (-1: none), and where the guest stands when gdb
  // attaches (0: before the first instruction).
  int gdbPort = -1;
  long stopAtTick = 0;
  uint64_t stopAtInstr = 0;
  bool help = false;              // --help: print the usage, run nothing
  bool version = false;           // --version: print the version, run nothing
};

// Parses the arguments after the program name. Only the words are looked at: no file is
// opened here. An error says what is wrong ("--ticks needs a value", "unknown option -x");
// with --help the options come back with `help` set and need no image.
Parsed<RunOptions> ParseOptions(const std::vector<std::string>& args);

// "usage: zavik-run [options] IMAGE" and a line for each option.
std::string UsageText();

}  // namespace zavik
