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

class Archive;

struct WindowSlot {
  uint32_t hwnd = 0;  // 0 marks a free slot
  int32_t recordAddress = 0;
  uint32_t flags = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t titleBox = 0;
  uint32_t colours = 0;
  std::unique_ptr<HostWindow> form;  // the ZavikWin window, owned by the slot

  // The saved window (its slot number apart): the record, then its form as the desktop
  // shows it (client size, position, visibility, caption) and its surface. The slot must
  // have a form. Reading puts the pixels in first, then shows, sizes, places and captions
  // the form and asks it to repaint.
  void Serialize(Archive& ar);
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

  // The saved display, in two parts as the state keeps them (the windows save themselves;
  // not the font bitmap, loaded from its file, nor the glyphs printed so far): the
  // 16-colour palette; the title-bar drag state and the next host handle.
  void SerializePalette(Archive& ar);
  void SerializeWindowing(Archive& ar);
};

// A saved surface: its size, then its pixels (0xRRGGBB, rows top to bottom). Reading
// fails on a size out of range, or when fewer bytes remain than the pixels take. What it
// writes is also what a recording's window digest is taken of.
void SerializeSurface(Archive& ar, Surface& surface);

}  // namespace zavik
