/*
 * Turns presses, moves and releases of the mouse on an application window into window moves,
 * console toggling and the end of the program. A press sets at most one of two flags in the shared
 * display state, a move acts only while the drag flag is set, and a release reads the close flag
 * before clearing both.
 */
#include "display/titlebar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "console/system.h"
#include "display/frame.h"
#include "display/state.h"
#include "services/signals.h"
#include "shell/ending.h"

namespace zavik {

namespace {

// Pointer positions and window moves are pinned well outside every surface and screen,
// so that far-off (or not-a-number) positions convert to int without overflow.
constexpr double PinLimit = 1 << 28;

// Both tests are negated so that NaN, which fails every comparison, leaves at the first line as
// -2^28 and does not reach the cast.
int Pinned(double v) {
  if (!(v > -PinLimit)) return -static_cast<int>(PinLimit);
  if (!(v < PinLimit)) return static_cast<int>(PinLimit);
  return static_cast<int>(v);
}

// The sum is formed in 64 bits, so it cannot overflow before it is clamped.
int PinnedSum(int a, int b) {
  return static_cast<int>(std::clamp<int64_t>(int64_t{a} + b, -int64_t{1 << 28}, int64_t{1 << 28}));
}

Rgb PixelUnder(const Surface& s, double x, double y) { return s.GetPixel(Pinned(std::floor(x)), Pinned(std::floor(y))); }

}  // namespace

void TitleBarPress(System& p, WindowSlot& slot, double x, double y) {
  if (y >= frame::TitleBarBottom) return;
  const Surface& s = slot.form->Scr();
  const int w = s.Width();
  // A pixel in the colour of the sample point counts as bare bar. This test comes first, so a
  // press that also lies on the close button starts a drag.
  if (frame::OnDragStrip(x, y, w) || PixelUnder(s, x, y) == s.GetPixel(frame::BarSampleX, frame::BarSampleY))
    p.disp.dragging = true;
  else if (frame::ArmsClose(x, y, w)) p.disp.closePressed = true;
}

// The window follows the pointer by its distance from the position last recorded.
void TitleBarDrag(System& p, WindowSlot& slot, double x, double y) {
  if (!p.disp.dragging) return;
  const MousePosition last = LastMousePosition(p);
  // The recorded position is only read here; had it already been set to this move, the distance
  // would be zero.
  const int dx = Pinned(std::nearbyint(frame::ContentX(x) - last.x));
  const int dy = Pinned(std::nearbyint(frame::ContentY(y) - last.y));
  HostWindow& window = *slot.form;
  if (dy != 0) window.Move(window.Left(), PinnedSum(window.Top(), dy));
  // Top() is read again so that the sideways move keeps the vertical one just made.
  if (dx != 0) window.Move(PinnedSum(window.Left(), dx), window.Top());
}

void TitleBarRelease(System& p, WindowSlot& slot, double x, double y) {
  const Surface& s = slot.form->Scr();
  const bool close =
      p.disp.closePressed && PixelUnder(s, x, y) != p.disp.Palette16[4] && frame::OnCloseButton(x, y, s.Width());
  // The flags are cleared only after the close decision has used them, and before the unload
  // begins.
  p.disp.closePressed = false;
  p.disp.dragging = false;
  if (close) UnloadConsole(p);
}

void ConsoleToggle(System& p, double y) {
  if (frame::OnTitleBar(y)) p.host.SetConsoleVisible(!p.host.ConsoleVisible());
}

}  // namespace zavik
