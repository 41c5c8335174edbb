#include "display/titlebar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "display/state.h"
#include "console/system.h"
#include "services/signals.h"
#include "shell/ending.h"

namespace zavik {

namespace {

// Pointer positions and window moves are pinned well outside every surface and screen,
// so that far-off (or not-a-number) positions convert to int without overflow.
constexpr double PinLimit = 1 << 28;

int Pinned(double v) {
  if (!(v > -PinLimit)) return -static_cast<int>(PinLimit);
  if (!(v < PinLimit)) return static_cast<int>(PinLimit);
  return static_cast<int>(v);
}

int PinnedSum(int a, int b) {
  return static_cast<int>(std::clamp<int64_t>(int64_t{a} + b, -int64_t{1 << 28}, int64_t{1 << 28}));
}

Rgb PixelUnder(const Surface& s, double x, double y) { return s.GetPixel(Pinned(std::floor(x)), Pinned(std::floor(y))); }

}  // namespace

void TitleBarPress(System& p, WindowSlot& slot, double x, double y) {
  if (y >= 25) return;
  const Surface& s = slot.form->Scr();
  const int w = s.Width();
  const bool onBar = x >= 4 && x <= w - 24 && y >= 4 && y < 21;
  if (onBar || PixelUnder(s, x, y) == s.GetPixel(4, 4)) p.disp.dragging = true;
  else if (x > w - 22 && y > 5) p.disp.closePressed = true;
}

// The window follows the pointer by its distance from the position last recorded.
void TitleBarDrag(System& p, WindowSlot& slot, double x, double y) {
  if (!p.disp.dragging) return;
  const MousePosition last = LastMousePosition(p);
  const int dx = Pinned(std::nearbyint(x - 8 - last.x));
  const int dy = Pinned(std::nearbyint(y - 29 - last.y));
  HostWindow& window = *slot.form;
  if (dy != 0) window.Move(window.Left(), PinnedSum(window.Top(), dy));
  if (dx != 0) window.Move(PinnedSum(window.Left(), dx), window.Top());
}

void TitleBarRelease(System& p, WindowSlot& slot, double x, double y) {
  const Surface& s = slot.form->Scr();
  const int w = s.Width();
  const bool close = y < 24 && p.disp.closePressed && PixelUnder(s, x, y) != p.disp.Palette16[4] &&
                     x > w - 22 && x < w - 4 && y > 5 && y < 21;
  p.disp.closePressed = false;
  p.disp.dragging = false;
  if (close) UnloadConsole(p);
}

void ConsoleToggle(System& p, double y) {
  if (y < 25) p.host.SetConsoleVisible(!p.host.ConsoleVisible());
}

}  // namespace zavik
