// What the player asks of a desktop. The desktop (Qt Widgets) and zavik-run (scripted,
// virtual time) implement it; the logic never sees a toolkit type.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zavik {

class Surface;
class GlyphRenderer;
struct InputEvent;

enum class BoxIcon { None, Information, Exclamation };
enum class BoxButtons { Ok, YesNo };

// One application window (a frameless ZavikWin) with its drawing surface Scr. The window
// has no host frame: its client size is its size.
class HostWindow {
 public:
  virtual ~HostWindow() = default;
  virtual Surface& Scr() = 0;
  virtual void SetClientSize(int width, int height) = 0;
  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool IsVisible() const = 0;
  virtual void Move(int left, int top) = 0;
  virtual int Left() const = 0;
  virtual int Top() const = 0;
  virtual void SetCaption(const std::string& utf8) = 0;
  virtual std::string Caption() const = 0;
};

struct ScreenSize {
  int width = 1024;
  int height = 768;
};

class Host {
 public:
  virtual ~Host() = default;

  // A modal message box without a title of its own. Returns true for OK or Yes.
  virtual bool MessageBox(const std::string& text, BoxIcon icon, BoxButtons buttons) = 0;
  // The box (OK) shown just before the program ends at once. A desktop offers `reason`,
  // the end's reason, as the box's details; by default it is the plain box.
  virtual void EndingBox(const std::string& text, BoxIcon icon, const std::string& reason) {
    (void)reason;
    MessageBox(text, icon, BoxButtons::Ok);
  }
  // A modal file-open dialog. `filter` is pairs of description and pattern list, each item
  // ended by "|"; the first pair is selected. nullopt when the user cancels. A failure of
  // the dialog itself sets `error` and returns nullopt.
  virtual std::optional<std::string> ChooseFile(const std::string& title, const std::string& filter,
                                                std::string& error) = 0;
  virtual ScreenSize Screen() = 0;
  // Processes pending host events (input, clicks, the clock); never runs a tick.
  virtual void ProcessEvents() = 0;
  // Time of day in seconds since midnight.
  virtual double TimeOfDay() = 0;

  // Plays a sound file asynchronously in a loop, replacing what plays; StopSound stops it.
  virtual void PlayLooping(const std::string& path) = 0;
  virtual void StopSound() = 0;

  // Starts a program with an argument list, never through a shell, without waiting.
  // Returns false with a description when it cannot be started.
  virtual bool StartProcess(const std::string& program, const std::vector<std::string>& args,
                            std::string& error) = 0;
  // Opens a document with its associated program. Returns more than 32 on success, else
  // an error class: 0, 2 (not found), 3, 5, 11, 27, 31 (no association), or another code.
  virtual int OpenDocument(const std::string& path, const std::string& workingFolder) = 0;

  // The window text font (a Mincho family, 12 points, no antialiasing), set up once.
  virtual const GlyphRenderer& WindowFont() = 0;

  // A new, hidden application window for a slot of the window table.
  virtual std::unique_ptr<HostWindow> CreateWindow(int slot) = 0;

  // The console form Emu.
  virtual void SetConsoleVisible(bool visible) = 0;
  virtual bool ConsoleVisible() const = 0;
  // Centres the (hidden) console on the screen; lays it out (start-up).
  virtual void LayOutConsole() = 0;

  // The program has ended: status 0 after the orderly shutdown, 1 after ending at once
  // (with the reason). Called once; no event of the player runs afterwards.
  virtual void ProgramEnded(int status, const std::string& reason) = 0;
};

}  // namespace zavik
