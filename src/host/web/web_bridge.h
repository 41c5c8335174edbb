// The calls from the web host into its page: each is a small JavaScript function that the
// page's script (page/player.js) answers through `Module.page`. Text crosses as UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zavik::web {

// A modal HTML dialog with the text and OK (or Yes and No); the run waits for the answer
// (Asyncify: the tick is suspended while the dialog is open). Returns true for OK or Yes.
bool ShowBox(const std::string& text, int icon, bool yesNo);
// The page's file dialog over the virtual folder; the path picked, empty when cancelled.
std::string ChooseFile(const std::string& title, const std::string& filter);

void WindowCreated(int slot);
void WindowGeometry(int slot, bool visible, int left, int top, int width, int height);
void WindowCaption(int slot, const std::string& utf8);
// The window's pixels, RGBA, width x height.
void WindowPaint(int slot, const uint8_t* rgba, int width, int height);
void WindowGone(int slot);

void PlayTone(const std::string& path);
void StopTone();
// Offers the file to the user (a download or a new tab); false when it cannot be read.
bool OfferDocument(const std::string& path);

// Renders `c` of the window font on the page into `mask` (side x side, one byte a pixel,
// non-zero where the glyph sets it), its cell corner at (margin, margin).
void RenderGlyph(char32_t c, bool bold, uint8_t* mask, int side, int margin);

// The next input the page queued, as six numbers (kind, slot, code, x, y, on); false when
// none is left.
bool NextInput(std::array<double, 6>& event);

double WallTimeOfDay();
int ScreenWidth();
int ScreenHeight();
void ConsoleShown(bool visible);
void ProgramEnded(int status, const std::string& reason);

}  // namespace zavik::web
