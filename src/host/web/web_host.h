// The host in a web browser: application windows are canvases on the page, message boxes
// and the file dialog are the page's HTML dialogs (the run waits for them: the tick is
// suspended with Asyncify and goes on when the answer arrives), tones play through
// WebAudio, the window font is the IPA web font drawn by the canvas, and the time of day is
// the page's clock (or a virtual one, for scripted runs).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/web/web_font.h"
#include "host/web/web_window.h"

namespace zavik {

struct System;

class WebHost : public Host {
 public:
  // The time of day answered: the page's wall clock unless `virtualSeconds` is set.
  bool virtualTime = false;
  double virtualSeconds = 12 * 3600.0;

  // The player whose input the host hands in while it processes events (not owned).
  void Attach(System* player) { player_ = player; }

  bool MessageBox(const std::string& text, BoxIcon icon, BoxButtons buttons) override;
  std::optional<std::string> ChooseFile(const std::string& title, const std::string& filter,
                                        std::string& error) override;
  ScreenSize Screen() override;
  void ProcessEvents() override;
  double TimeOfDay() override;
  void PlayLooping(const std::string& path) override;
  void StopSound() override;
  bool StartProcess(const std::string& program, const std::vector<std::string>& args,
                    std::string& error) override;
  int OpenDocument(const std::string& path, const std::string& workingFolder) override;
  const GlyphRenderer& WindowFont() override { return font_; }
  std::unique_ptr<HostWindow> CreateWindow(int slot) override;
  void SetConsoleVisible(bool visible) override;
  bool ConsoleVisible() const override { return consoleVisible_; }
  void LayOutConsole() override {}
  void ProgramEnded(int status, const std::string& reason) override;

  // Hands the page every window's pixels that changed.
  void PaintWindows();
  // The input the page has queued, handed to the player through the one input entry.
  void HandQueuedInput();

 private:
  System* player_ = nullptr;
  WebWindowFont font_;
  bool consoleVisible_ = false;
  std::vector<WebWindow*> windows_;  // not owned: the window table owns them
};

}  // namespace zavik
