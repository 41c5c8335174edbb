// State of the display: the window table, the palette, the title-bar drag state shared
// by all windows, the font bitmap and the printed glyphs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "display/glyphs.h"
#include "display/surface.h"
#include "host/host.h"

namespace zavik {

struct WindowSlot {
  uint32_t hwnd = 0;  // 0 marks a free slot
  int32_t recordAddress = 0;
  uint32_t flags = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t titleBox = 0;
  uint32_t colours = 0;
  std::unique_ptr<HostWindow> form;  // the ZavikWin window, owned by the slot
};

inline constexpr int WindowSlots = 16;

struct Display {
  std::array<WindowSlot, WindowSlots> WindowTable;
  std::array<Rgb, 16> Palette16{};
  bool dragging = false;
  bool closePressed = false;
  // The font bitmap (Fontbox): 512 x 256, black ground.
  Surface FontBitmap{512, 256, 0x000000};
  bool FontBitmapLoaded = false;
  // The window text font's glyphs printed so far.
  GlyphCache Glyphs;
  uint32_t nextHandle = 1;  // host handles given to new windows
};

}  // namespace zavik
