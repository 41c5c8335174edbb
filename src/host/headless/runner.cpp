#include "host/headless/runner.h"

#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "console/console.h"
#include "host/headless/headless_host.h"
#include "host/headless/replay.h"
#include "host/headless/runner_debug.h"
#include "host/headless/runner_gdb.h"
#include "host/headless/runner_signals.h"
#include "host/headless/runner_ticks.h"
#include "media/video_capture.h"
#include "services/regularfile.h"
#include "session/budget.h"
#include "session/input.h"
#include "session/player.h"
#include "session/snapshot.h"
#include "shell/shell.h"

namespace zavik {

namespace {

// An events file larger than this is refused before it is read.
constexpr int64_t MaxEventsFileBytes = int64_t{64} << 20;

// Loads the state file into the started player; false (reported) when it cannot.
bool LoadStateInto(Player& p, const std::string& path, VirtualClock& clock, HeadlessHost& host) {
  std::vector<uint8_t> bytes;
  std::string error;
  HostClock saved;
  LoadNotes notes;
  // The file is bounded by what a state of this image can be before it is read.
  if (!ReadStateFile(path, MaxStateFileLength(p.cpu.DataMemory.size), bytes, error) ||
      !LoadState(p, bytes.data(), bytes.size(), saved, notes, error)) {
    std::cerr << "zavik-run: cannot load the state " << path << ": " << error << "\n";
    return false;
  }
  for (const std::string& note : notes.notes) std::cerr << "zavik-run: " << note << "\n";
  clock.GoOnFrom(saved);
  host.virtualSeconds = clock.Now();
  return true;
}

bool SaveStateTo(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string error;
  if (WriteStateFile(path, bytes, error)) return true;
  std::cerr << "zavik-run: cannot write the state " << error << "\n";
  return false;
}

// Reports a video's error on stderr; false when there was one.
bool ReportVideo(const std::string& error) {
  if (error.empty()) return true;
  std::cerr << "zavik-run: " << error << "\n";
  return false;
}

// The tick loop: the clock refreshes due (Timer2 every 25 ms of virtual time), the events
// due, then the tick (Timer1), then the video's picture of it. A termination signal ends
// it before the next tick. Returns the number of ticks run.
long RunTicks(Player& p, ScriptedTicks& source, const RunOptions& o, DebugSession& debug, StopSignals& signals,
              VideoCapture& video, bool& videoOk) {
  for (const std::string& caption : o.on) p.run.SetToggle(ToggleIndex(caption), true);
  if (!debug.Begin(p)) return source.Ticks();
  const auto wallStart = std::chrono::steady_clock::now();
  while (source.Ticks() < o.ticks && !p.Ended() && !signals.Received()) {
    if (!source.Prepare()) break;
    debug.BeforeTick(source.Ticks());
    source.Run();
    videoOk = ReportVideo(video.AfterTick()) && videoOk;
    if (debug.AfterTick(p)) break;
    if (o.realtime) std::this_thread::sleep_until(wallStart + std::chrono::milliseconds(20 * source.Ticks()));
  }
  return source.Ticks();
}

// A profile image's debug output: to stdout as it comes, or gathered for the --output file
// (at most MaxDebugOutput bytes; the rest is dropped with a note).
constexpr size_t MaxDebugOutput = size_t{64} << 20;

void ListenToDebugOutput(Player& p, bool toFile, std::string& gathered) {
  if (!toFile) {
    p.con.Output.listener = [](uint8_t byte) {
      std::fputc(byte, stdout);
      if (byte == '\n') std::fflush(stdout);
    };
    return;
  }
  p.con.Output.listener = [&gathered](uint8_t byte) {
    if (gathered.size() < MaxDebugOutput) {
      gathered.push_back(static_cast<char>(byte));
    } else if (gathered.size() == MaxDebugOutput) {
      gathered.push_back('\n');
      std::cerr << "zavik-run: the debug output is longer than " << MaxDebugOutput << " bytes; the rest is dropped\n";
    }
  };
}

int BadUsage(const std::string& error) {
  std::cerr << "zavik-run: " << error << "\n" << UsageText();
  return ExitBadUsage;
}

}  // namespace

int RunPlayer(const RunOptions& o, const std::vector<ScriptEvent>& events, const Outputs& outputs) {
  StopSignals signals;
  HeadlessHost host;
  host.keepRecords = false;
  host.answerYes = o.answerYes;
  host.choices.assign(o.choose.begin(), o.choose.end());
  host.virtualSeconds = o.clockSeconds;
  VirtualClock clock;
  clock.start = o.clockSeconds;
  // The image always comes from the command line, whatever the program is called.
  Player p(host, o.programPath, o.image);
  p.sh.ProgramPath = o.programPath;
  std::string debugOutput;
  ListenToDebugOutput(p, outputs.HasDebugOutputFile(), debugOutput);
  p.Start();
  if (!p.Ended() && !o.loadStateFile.empty() && !LoadStateInto(p, o.loadStateFile, clock, host)) {
    ShutdownCleanup(p);
    return ExitBadUsage;
  }

  // Given, the budget holds from the first tick, over the image's and a loaded state's.
  if (o.budget != 0 && !p.Ended()) SendBudget(p, o.budget);

  DebugSession debug;
  if (!p.Ended()) {
    if (const std::string error = debug.Prepare(p, o); !error.empty()) {
      ShutdownCleanup(p);
      return BadUsage(error);
    }
  }

  // The video is opened before the first tick, so a file that cannot be written is bad usage.
  VideoCapture video(p);
  if (!o.videoFile.empty() && !p.Ended()) {
    if (const std::string error = video.Start(o.videoFile, o.videoZoom); !error.empty()) {
      ShutdownCleanup(p);
      return BadUsage(error);
    }
  }
  bool videoOk = true;
  ScriptedTicks source(p, host, clock, events);
  bool killed = false;
  long ticks = 0;
  if (!p.Ended() && o.gdbPort >= 0) {
    for (const std::string& caption : o.on) p.run.SetToggle(ToggleIndex(caption), true);
    if (const int status = RunGdbSession(p, source, o, signals, killed); status != ExitOrderly) {
      video.Stop();
      ShutdownCleanup(p);
      return status;
    }
    ticks = source.Ticks();
  } else if (!p.Ended()) {
    ticks = RunTicks(p, source, o, debug, signals, video, videoOk);
  }
  videoOk = ReportVideo(video.Stop()) && videoOk;
  // The state as the run left it: at the tick limit (or a termination signal) before the
  // shutdown's clean-up, which stops the tone and deletes the tone file.
  std::vector<uint8_t> state;
  if (!o.saveStateFile.empty()) state = SaveState(p, clock.Saved());
  int status = ExitTickLimit;
  std::string end = "ticks";
  if ((debug.Stopped() || killed) && !p.Ended()) {
    end = "break";
    status = ExitBreakpoint;
  } else if (const int signo = signals.Received(); signo != 0 && !p.Ended()) {
    std::cerr << "zavik-run: ended by signal " << signo << "\n";
    end = "signal";
    status = ExitSignalled;
  }
  if (p.Ended()) {
    end = p.ExitStatus() == 0 ? "shutdown" : "immediate";
    status = p.ExitStatus() == 0 ? ExitOrderly : ExitEndedAtOnce;
    if (status == ExitEndedAtOnce) std::cerr << "zavik-run: ended at once: " << p.EndReason() << "\n";
  } else if (!o.keepTemp) {
    ShutdownCleanup(p);
  }
  std::fflush(stdout);
  bool written = outputs.Write(p, ticks, end);
  written = outputs.WriteDebugOutput(debugOutput) && written;
  if (!o.saveStateFile.empty()) written = SaveStateTo(o.saveStateFile, state) && written;
  return written && videoOk ? status : ExitBadUsage;
}

int RunHeadless(int argc, char** argv) {
  const Parsed<RunOptions> options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!options) return BadUsage(options.Error());
  if (options->help) {
    std::cout << UsageText();
    return ExitOrderly;
  }
  if (options->version) {
    std::cout << "zavik-run " << ZAVIK_VERSION << "\n";
    return ExitOrderly;
  }
  RunOptions o = *options;
  o.programPath = argv[0];

  std::vector<ScriptEvent> events;
  if (!o.eventsFile.empty()) {
    std::string error;
    const std::optional<std::string> text = ReadRegularText(o.eventsFile, MaxEventsFileBytes, error);
    if (!text) return BadUsage("cannot read the events file " + error);
    Parsed<std::vector<ScriptEvent>> parsed = ParseEvents(*text);
    if (!parsed) return BadUsage(parsed.Error());
    events = std::move(*parsed);
  }
  const Parsed<Outputs> outputs = Outputs::Open(o);
  if (!outputs) return BadUsage(outputs.Error());

  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QGuiApplication app(qtArgc, qtArgv);
  if (!o.replayFile.empty()) return RunReplay(o);
  return RunPlayer(o, events, *outputs);
}

}  // namespace zavik
