// The key and mouse events of application windows as input events (class, code) for the
// signals (services/signals.cpp), and the title bar's part of the mouse.
#include "display/input.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "console/console.h"
#include "console/system.h"
#include "display/frame.h"
#include "display/guest_view.h"
#include "display/titlebar.h"
#include "services/signals.h"

namespace zavik {

namespace {

constexpr uint32_t KeyDownFlag = 0x1000;
constexpr uint32_t KeyUpFlag = 0x5000;
// A coordinate relative to the content origin, rounded to the nearest integer and held
// inside the 32-bit range (a coordinate from outside may be anything).
int32_t ContentCoordinate(double v) {
  const double rounded = std::nearbyint(v);
  if (std::isnan(rounded)) return 0;
  constexpr double Low = std::numeric_limits<int32_t>::min();
  constexpr double High = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::clamp(rounded, Low, High));
}

void PostPosition(System& p, double x, double y) {
  PostMousePosition(p, ContentCoordinate(frame::ContentX(x)), ContentCoordinate(frame::ContentY(y)));
}

// The button's index among left, right, middle.
uint32_t ButtonIndex(int which) { return which == ButtonLeft ? 0 : which == ButtonRight ? 1 : 2; }

// The button event of a press or release (MouseButtonDownCode / MouseButtonUpCode).
void PostButton(System& p, int buttons, uint32_t code, int which) {
  if (buttons & which) PostMouseButton(p, code + ButtonIndex(which));
}

}  // namespace

int32_t TranslateKey(const System& p, int32_t code) {
  switch (code) {
    case 13: return 0xA0;
    case 8: return 0xA1;
    case 9: return 0xA2;
    default: break;
  }
  if (p.con.Check1[TArrow]) {
    switch (code) {
      case '2': return 0xAF;
      case '4': return 0xAC;
      case '6': return 0xAD;
      case '8': return 0xAE;
      default: break;
    }
  }
  return code;
}

void KeyDown(System& p, int, int vk) {
  PostEvent(p, ClassKey, static_cast<uint32_t>(TranslateKey(p, vk)) | KeyDownFlag);
}

void KeyPress(System& p, int, int16_t code) {
  PostEvent(p, ClassKey, static_cast<uint32_t>(TranslateKey(p, code)));
}

void KeyUp(System& p, int, int vk) {
  PostEvent(p, ClassKey, static_cast<uint32_t>(TranslateKey(p, vk)) | KeyUpFlag);
}

void MouseDown(System& p, int slot, double x, double y, int buttons) {
  WindowSlot* s = OpenSlot(p, static_cast<uint32_t>(slot));
  if (!s) return;
  PostPosition(p, x, y);
  if (buttons & ButtonLeft) {
    PostButton(p, buttons, MouseButtonDownCode, ButtonLeft);
    TitleBarPress(p, *s, x, y);
  }
  PostButton(p, buttons, MouseButtonDownCode, ButtonRight);
  if (buttons & ButtonMiddle) {
    PostButton(p, buttons, MouseButtonDownCode, ButtonMiddle);
    ConsoleToggle(p, y);
  }
}

void MouseMove(System& p, int slot, double x, double y, int) {
  WindowSlot* s = OpenSlot(p, static_cast<uint32_t>(slot));
  if (!s) return;
  TitleBarDrag(p, *s, x, y);
  if (!MouseMovesSignalled(p)) return;
  PostPosition(p, x, y);
}

void MouseUp(System& p, int slot, double x, double y, int buttons) {
  WindowSlot* s = OpenSlot(p, static_cast<uint32_t>(slot));
  if (!s) return;
  PostPosition(p, x, y);
  if (buttons & ButtonLeft) {
    PostButton(p, buttons, MouseButtonUpCode, ButtonLeft);
    TitleBarRelease(p, *s, x, y);
  }
  PostButton(p, buttons, MouseButtonUpCode, ButtonRight);
  PostButton(p, buttons, MouseButtonUpCode, ButtonMiddle);
}

}  // namespace zavik
