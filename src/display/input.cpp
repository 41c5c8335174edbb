// Signal definitions, and the key and mouse events of application windows as input events.
#include "display/input.h"

#include <cmath>

#include "console/console.h"
#include "console/format.h"
#include "display/guest_view.h"
#include "display/titlebar.h"
#include "player.h"
#include "services/dispatch.h"
#include "services/signals.h"

namespace zavik {

namespace {


constexpr uint32_t KeyDownFlag = 0x1000;
constexpr uint32_t KeyUpFlag = 0x5000;
constexpr uint32_t PositionCode = 0x10;
constexpr uint32_t ButtonDownCode = 0x20;
constexpr uint32_t ButtonUpCode = 0x30;

bool IsArrowCode(int64_t code) { return code >= 0xAC && code <= 0xAF; }

uint32_t MousePrefix(const Player& p) { return p.disp.MouseCodePrefix * 4096; }

void RecordPosition(Player& p, double x, double y) {
  p.disp.lastX = static_cast<int32_t>(std::nearbyint(x - 8));
  p.disp.lastY = static_cast<int32_t>(std::nearbyint(y - 29));
}

void PostPosition(Player& p) { PostEvent(p, ClassMousePosition, MousePrefix(p) + PositionCode); }

// The button events of a press (offset 0x20) or release (0x30): left, right, middle.
void PostButtons(Player& p, int buttons, uint32_t offset, int which) {
  if (buttons & which) {
    const uint32_t index = which == ButtonLeft ? 0 : which == ButtonRight ? 1 : 2;
    PostEvent(p, ClassMouseButton, MousePrefix(p) + offset + index);
  }
}

}  // namespace

void SignalDefine(Player& p) {
  SignalDefEntry e;
  e.span = ReadParam(p);
  e.kind = ReadParam(p);
  e.first = ReadParam(p);
  e.aux = ReadParam(p);
  const uint32_t extra = ReadParam(p);
  e.base = ReadParam(p);
  if (extra != 0) ReadParam(p);
  if (e.kind == ClassMouseButton) p.disp.MouseCodePrefix = (e.first >> 12) & 15;
  else if (e.kind != ClassKey && e.kind != ClassTimer && e.kind != 0) MessageBox(p, "0x" + HexPlain(e.kind));
  auto& table = p.disp.SignalDefTable;
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].kind != 0) continue;
    table[i] = e;
    const int64_t first = static_cast<int32_t>(e.first);
    if (e.kind == ClassKey && (IsArrowCode(first) || IsArrowCode(first + static_cast<int32_t>(e.span))))
      p.con.Set(TArrow, true);
    if (i + 1 < table.size()) {
      table[i + 1].kind = 0;
      table[i + 1].first = 0;
    }
    return;
  }
}

int32_t TranslateKey(const Player& p, int32_t code) {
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

void KeyDown(Player& p, int, int vk) {
  PostEvent(p, ClassKey, static_cast<uint32_t>(TranslateKey(p, vk)) | KeyDownFlag);
}

void KeyPress(Player& p, int, int16_t code) {
  PostEvent(p, ClassKey, static_cast<uint32_t>(TranslateKey(p, code)));
}

void KeyUp(Player& p, int, int vk) {
  PostEvent(p, ClassKey, static_cast<uint32_t>(TranslateKey(p, vk)) | KeyUpFlag);
}

void MouseDown(Player& p, int slot, double x, double y, int buttons) {
  WindowSlot* s = OpenSlot(p, static_cast<uint32_t>(slot));
  if (!s) return;
  RecordPosition(p, x, y);
  PostPosition(p);
  if (buttons & ButtonLeft) {
    PostButtons(p, buttons, ButtonDownCode, ButtonLeft);
    TitleBarPress(p, *s, x, y);
  }
  PostButtons(p, buttons, ButtonDownCode, ButtonRight);
  if (buttons & ButtonMiddle) {
    PostButtons(p, buttons, ButtonDownCode, ButtonMiddle);
    ConsoleToggle(p, y);
  }
}

void MouseMove(Player& p, int slot, double x, double y, int) {
  WindowSlot* s = OpenSlot(p, static_cast<uint32_t>(slot));
  if (!s) return;
  TitleBarDrag(p, *s, x, y);
  if (p.disp.MouseCodePrefix == 0) return;
  RecordPosition(p, x, y);
  PostPosition(p);
}

void MouseUp(Player& p, int slot, double x, double y, int buttons) {
  WindowSlot* s = OpenSlot(p, static_cast<uint32_t>(slot));
  if (!s) return;
  RecordPosition(p, x, y);
  PostPosition(p);
  if (buttons & ButtonLeft) {
    PostButtons(p, buttons, ButtonUpCode, ButtonLeft);
    TitleBarRelease(p, *s, x, y);
  }
  PostButtons(p, buttons, ButtonUpCode, ButtonRight);
  PostButtons(p, buttons, ButtonUpCode, ButtonMiddle);
}

}  // namespace zavik
