// The host of zavik-run: no desktop, a virtual clock, scripted answers, message boxes on
// stderr. Also the host of the tests.
#pragma once

#include <deque>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "display/glyphs.h"
#include "display/held_window.h"
#include "display/surface.h"
#include "host/host.h"

namespace zavik {

// The host's windows keep what they are told, as a window of a state being read does.
using HeadlessWindow = HeldWindow;

class HeadlessHost : public Host {
 public:
  HeadlessHost();

  // Script and answers.
  bool answerYes = false;                 // the answer to every Yes/No box
  std::deque<std::string> choices;        // what the file dialogs return, in order
  ScreenSize screen;                      // the virtual screen
  std::ostream* messages;                 // where boxes and document opens are reported (stderr)
  double virtualSeconds = 12 * 3600.0;    // the virtual time of day

  // What happened, for tests: the latest KeptHappenings of each kind, while keepRecords is
  // set. zavik-run reads none of it and clears it: a guest that plays a tone every few
  // seconds would otherwise scatter a string a tone through the heap of a long run.
  static constexpr size_t KeptHappenings = 8192;
  bool keepRecords = true;
  std::vector<std::string> boxes;         // the message boxes' texts
  std::vector<std::string> opened;        // the documents asked to open
  std::vector<std::string> played;        // the sound files started looping
  int soundStops = 0;
  bool soundLooping = false;
  int processEventsCalls = 0;
  bool ended = false;
  int endStatus = 0;
  std::string endReason;

  bool MessageBox(const std::string& text, BoxIcon icon, BoxButtons buttons) override;
  std::optional<std::string> ChooseFile(const std::string& title, const std::string& filter,
                                        std::string& error) override;
  ScreenSize Screen() override { return screen; }
  void ProcessEvents() override;
  double TimeOfDay() override { return virtualSeconds; }
  void PlayLooping(const std::string& path) override;
  void StopSound() override;
  bool StartProcess(const std::string& program, const std::vector<std::string>& args,
                    std::string& error) override;
  int OpenDocument(const std::string& path, const std::string& workingFolder) override;
  const GlyphRenderer& WindowFont() override;
  std::unique_ptr<HostWindow> CreateWindow(int slot) override;
  void SetConsoleVisible(bool visible) override { consoleVisible_ = visible; }
  bool ConsoleVisible() const override { return consoleVisible_; }
  void LayOutConsole() override {}
  void ProgramEnded(int status, const std::string& reason) override;

 private:
  void Note(std::vector<std::string>& record, const std::string& what);

  bool consoleVisible_ = false;
  std::unique_ptr<GlyphRenderer> font_;  // set up at the first print
};

// A message box's text as one line: line breaks shown as " | ".
std::string OneLine(const std::string& text);

}  // namespace zavik
