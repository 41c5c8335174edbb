// Session recording: a Host that stands between the player and the desktop and writes
// down, as the session runs, everything from outside that reaches the player, with the
// point of the run where it arrived; and the reading of such a recording for a replay.
// docs/recording-format.md describes the file.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <fstream>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "session/input.h"

namespace zavik {

struct System;

// Version 2 ends a recording closed in order with its `closed` line; version 1 has none, and
// is whole when it holds the program's end.
inline constexpr int RecordingVersion = 2;
inline constexpr const char* RecordingMagic = "zavik-recording";

// The cheap check after every tick: the instruction count, and a hash of the registers
// that rolls on from tick to tick, so that the first tick that differs is where a replay
// left the recorded run.
struct TickCheck {
  int32_t instructions = 0;
  uint64_t hash = 0;
};
uint64_t RollCheck(uint64_t previous, const System& p);

// Digests of the end of a session: data memory, and the surface of every open window.
struct EndDigests {
  std::string data;
  std::map<int, std::string> windows;
};
EndDigests DigestsOf(const System& p);

// A text for one word of a line: bytes below 0x21, 0x7F and '%' as %XX.
std::string EscapeWord(const std::string& s);
std::string UnescapeWord(const std::string& s);

class RecordingHost : public Host, public InputWatcher {
 public:
  // Writes to `path`; check Ok() before use. `inner` does the work.
  RecordingHost(Host& inner, const std::string& path);
  // Closes the recording: its last line, `closed`, tells a replay that nothing was cut.
  ~RecordingHost() override;
  bool Ok() const { return static_cast<bool>(out_); }
  const std::string& Path() const { return path_; }

  // The player, once made; the header names its program and command line.
  void Attach(System& player);
  // A note in the recording (menu actions that change the run, such as loading a state).
  void Note(const std::string& words);

  bool MessageBox(const std::string& text, BoxIcon icon, BoxButtons buttons) override;
  std::optional<std::string> ChooseFile(const std::string& title, const std::string& filter,
                                        std::string& error) override;
  ScreenSize Screen() override;
  void ProcessEvents() override;
  double TimeOfDay() override;
  void PlayLooping(const std::string& path) override { inner_.PlayLooping(path); }
  void StopSound() override { inner_.StopSound(); }
  bool StartProcess(const std::string& program, const std::vector<std::string>& args,
                    std::string& error) override;
  int OpenDocument(const std::string& path, const std::string& workingFolder) override;
  const GlyphRenderer& WindowFont() override { return inner_.WindowFont(); }
  std::unique_ptr<HostWindow> CreateWindow(int slot) override { return inner_.CreateWindow(slot); }
  void SetConsoleVisible(bool visible) override { inner_.SetConsoleVisible(visible); }
  bool ConsoleVisible() const override;
  void LayOutConsole() override { inner_.LayOutConsole(); }
  // The events as they arrive and when they have run (InputWatcher).
  void InputArrives(const InputEvent& e) override;
  void InputHandled(const InputEvent& e) override;
  void ProgramEnded(int status, const std::string& reason) override;

 private:
  void Line(const std::string& words) const;
  void Yielding();

  Host& inner_;
  std::string path_;
  mutable std::ofstream out_;
  mutable std::chrono::steady_clock::time_point lastFlush_;
  System* player_ = nullptr;
  long tick_ = 0;       // ticks started
  int yield_ = 0;       // yields inside the running tick
  bool inTick_ = false;
  uint64_t check_ = 0;
  bool ended_ = false;
  bool imageWritten_ = false;
};

// A recording read back.
struct RecordedInput {
  long tick = 0;
  int yield = 0;
  InputEvent event;
};
struct ChooseResult {
  std::optional<std::string> path;
  std::string error;
};
struct Recording {
  std::string program;
  std::string commandLine;
  std::string image;  // SHA-256 of the image, hexadecimal
  std::string profile = "legacy";  // the image's profile ("profile" line; legacy without one)
  std::vector<RecordedInput> inputs;  // in order
  std::map<long, TickCheck> checks;   // by tick
  long ticks = 0;                     // ticks recorded
  std::deque<double> times;
  std::deque<ScreenSize> screens;
  std::deque<bool> boxes;
  std::deque<ChooseResult> chooses;
  std::deque<int> opens;
  std::deque<std::pair<bool, std::string>> processes;
  std::deque<bool> consoles;
  std::vector<std::string> notes;
  bool ended = false;
  int endStatus = 0;
  EndDigests digests;
  // The header's version (1 or 2).
  int version = RecordingVersion;
  // The closing line was read: the recorder was closed in order. Without it the recording
  // was cut off (the player was killed, the file truncated) and holds its last whole tick
  // at most.
  bool closed = false;
  // True when it was cut off: inside a line, or without its closing line (version 2), or
  // without the program's end (version 1, which knows no closing line).
  bool Cut() const { return cutInLine || (version >= 2 ? !closed : !ended); }
  // The file ended inside a line; that line was left out.
  bool cutInLine = false;
};
// No line of a recording is longer than this: the longest is a path or an error text.
inline constexpr size_t MaxRecordingLine = size_t{64} << 10;
// A time-of-day answer lies in [0, SecondsPerDay).
inline constexpr double SecondsPerDay = 86400.0;

// Parses a recording's text, or reads it line by line from a stream; false with `error`
// (and the line) when it is not one: a line longer than MaxRecordingLine, a line that does
// not parse, a value out of its range. A last line without its line feed is a cut one: it
// is left out, and `cutInLine` says so.
bool ParseRecording(const std::string& text, Recording& out, std::string& error);
bool ParseRecording(std::istream& in, Recording& out, std::string& error);

}  // namespace zavik
