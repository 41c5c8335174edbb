// Application windows: the window table, opening and sizing a window, its frame with the
// title bar and close button, and the colour change on activation.
#include <cstdint>

#include "console/system.h"
#include "core/cpu.h"
#include "core/memory.h"
#include "display/commands.h"
#include "display/frame.h"
#include "display/guest_view.h"
#include "display/input.h"
#include "services/dispatch.h"
#include "shell/ending.h"

namespace zavik {

namespace {

constexpr Rgb FrameLight = MakeRgb(0xC6, 0xC6, 0xC6);
constexpr Rgb FrameDark = MakeRgb(0x84, 0x84, 0x84);
constexpr Rgb Black = 0x000000;
constexpr Rgb White = 0xFFFFFF;
constexpr uint32_t OpenedColours = 0x0F04;  // dark blue bar, white text

int FreeSlot(const System& p) {
  for (int i = 0; i < WindowSlots; ++i)
    if (p.disp.WindowTable[i].hwnd == 0) return i;
  return -1;
}

uint32_t NewHandle(System& p) {
  if (p.disp.nextHandle == 0) p.disp.nextHandle = 1;
  return p.disp.nextHandle++;
}

// The parameters an extended open carries after the first four: p5, p6 and, when bit 1
// of p5 is set, p7 and p8. None is used.
void SkipExtendedParams(System& p) {
  const uint32_t p5 = ReadParam(p);
  ReadParam(p);
  if (p5 & 2) {
    ReadParam(p);
    ReadParam(p);
  }
}

// The extended open is not supported: the user may go on without it or stop here.
void AskExtendedOpen(System& p, WindowSlot& slot) {
  const bool ignore = MessageBox(p,
                                 "ウィンドウの拡張オープンには現在対応していません。\n"
                                 "無視すると関連するシグナルを受け取れなくなり、\n"
                                 "永久ループに陥ったりする危険があります。\n"
                                 "無視しますか?",
                                 BoxIcon::Exclamation, BoxButtons::YesNo);
  if (!ignore) {
    EndAtOnceWithBox(p, "ウィンドウ拡張オープンで中断されました。", BoxIcon::None,
                     "WindowOpen: the extended open was refused");
  }
  slot.flags &= ~3u;
  SkipExtendedParams(p);
}

int ClampSize(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

void WindowOpen(System& p) {
  const int index = FreeSlot(p);
  if (index < 0) {
    // All sixteen slots are in use: nothing opens, but the parameters are taken off the
    // list so that the next command is read where it is.
    ReadParam(p);
    const uint32_t flags = ReadParam(p);
    ReadParam(p);
    ReadParam(p);
    if (flags & 1) SkipExtendedParams(p);
    return;
  }
  WindowSlot& slot = p.disp.WindowTable[index];
  slot.form = p.host.CreateWindow(index);
  slot.recordAddress = static_cast<int32_t>(ReadParam(p));
  slot.flags = ReadParam(p);
  slot.width = static_cast<int32_t>(ReadParam(p));
  slot.height = static_cast<int32_t>(ReadParam(p));
  slot.hwnd = NewHandle(p);
  slot.titleBox = 0;
  slot.colours = OpenedColours;
  SizeWindow(p, *slot.form, ClampSize(frame::SurfaceWidth(slot.width)), ClampSize(frame::SurfaceHeight(slot.height)));
  WriteDword(p.cpu, p.cpu.SegRegs[DS], slot.recordAddress, static_cast<uint32_t>(index));
  DrawFrame(p, index);
  if (slot.flags & 1) AskExtendedOpen(p, slot);
}

// The window has no host frame: its client area is its surface. A negative height keeps
// the current one; a window of 30 pixels or less in height stays hidden.
void SizeWindow(System& p, HostWindow& window, int width, int height) {
  Surface& scr = window.Scr();
  scr.Resize(width, height >= 0 ? height : scr.Height());
  if (height <= 30) window.Hide();
  else window.Show();
  window.SetClientSize(scr.Width(), height >= 0 ? scr.Height() : window.ClientHeight());
  const ScreenSize screen = p.host.Screen();
  window.Move((screen.width - window.ClientWidth()) / 2, (screen.height - window.ClientHeight()) / 2);
}

void DrawFrame(System& p, int index) {
  if (index < 0 || index >= WindowSlots || !p.disp.WindowTable[index].form) return;
  WindowSlot& slot = p.disp.WindowTable[index];
  Surface& s = slot.form->Scr();
  const int R = s.Width() - 1, B = s.Height() - 1;
  s.Rect(0, 0, R, B, FrameLight);
  s.Line(R, 0, R, B, Black);
  s.Line(R, B, -1, B, Black);
  s.Line(1, B - 1, R - 1, B - 1, FrameDark);
  s.Line(R - 1, B - 1, R - 1, 0, FrameDark);
  s.Line(R - 2, 1, 1, 1, White);
  s.Line(1, 1, 1, B - 1, White);
  s.FillRect(frame::TitleBarInset, frame::TitleBarInset, R - frame::TitleBarInset, frame::TitleBarLastRow,
             PaletteColour(p, slot.colours));
  // The close button: a raised face with a cross of two doubled diagonals.
  s.Line(R - 5, 5, R - 5, 18, Black);
  s.Line(R - 5, 18, R - 21, 18, Black);
  s.Line(R - 20, 17, R - 20, 5, White);
  s.Line(R - 20, 5, R - 5, 5, White);
  s.Line(R - 6, 6, R - 6, 17, FrameDark);
  s.Line(R - 6, 17, R - 20, 17, FrameDark);
  s.FillRect(R - 19, 6, R - 7, 16, FrameLight);
  s.Line(R - 16, 8, R - 9, 15, Black);
  s.Line(R - 9, 14, R - 16, 7, Black);
  s.Line(R - 16, 14, R - 9, 7, Black);
  s.Line(R - 9, 8, R - 16, 15, Black);
  if (slot.titleBox != 0) RedrawTextBox(p, slot.titleBox, 0, 0, 0, 0);
  s.Refresh();
}

void SetWindowColours(System& p, uint32_t hwnd, int bar, int text) {
  if (hwnd == 0) return;
  for (int i = 0; i < WindowSlots; ++i) {
    if (p.disp.WindowTable[i].hwnd != hwnd) continue;
    p.disp.WindowTable[i].colours = static_cast<uint32_t>(bar) + 256u * static_cast<uint32_t>(text);
    DrawFrame(p, i);
  }
}

void WindowActivated(System& p, int index, bool active) {
  if (index < 0 || index >= WindowSlots) return;
  const uint32_t hwnd = p.disp.WindowTable[index].hwnd;
  if (active) SetWindowColours(p, hwnd, 4, 15);
  else SetWindowColours(p, hwnd, 7, 8);
}

void CloseAllWindows(System& p) {
  for (WindowSlot& slot : p.disp.WindowTable) {
    if (slot.hwnd == 0) continue;
    slot.hwnd = 0;
    slot.recordAddress = 0;
    slot.flags = 0;
    slot.form.reset();
  }
}

}  // namespace zavik
