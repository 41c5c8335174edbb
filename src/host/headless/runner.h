// zavik-run: the player without a desktop. Deterministic virtual time (20 ms a tick, the
// clock refreshed every 25 ms), scripted input, and PNG, log, state and memory output.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zavik {

struct ScriptEvent {
  int tick = 0;
  std::string verb;               // key, type, down, up, move, click, toggle
  std::vector<std::string> args;
  int slot = -1;                  // "@slot", or -1 for the lowest open slot
  int line = 0;
};

struct RunOptions {
  std::string image;
  std::string programPath;        // argv[0] of zavik-run
  long ticks = 3000;
  std::vector<ScriptEvent> events;
  std::vector<std::string> on;    // toggles switched on before the first tick
  bool answerYes = false;
  std::vector<std::string> choose;
  double clockSeconds = 12 * 3600.0;
  std::string logFile, screenshotDir, stateFile, memoryFile;
  bool realtime = false;
  bool keepTemp = false;
  std::string saveStateFile;      // a snapshot of the whole run at the end
  std::string loadStateFile;      // loaded after the image, before the first tick
};

// Parses the command line; returns nullopt with `error` set on bad usage.
std::optional<RunOptions> ParseRunOptions(const std::vector<std::string>& args, std::string& error);
// Parses an events file's text.
bool ParseEvents(const std::string& text, std::vector<ScriptEvent>& events, std::string& error);
// Runs the player; returns the exit status (0 orderly, 1 ended at once, 3 tick limit).
int RunPlayer(const RunOptions& options);
// main() of zavik-run.
int RunHeadless(int argc, char** argv);

}  // namespace zavik
