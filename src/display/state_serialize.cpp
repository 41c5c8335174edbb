// The saved fields of the display, its windows and their surfaces, in the order the state
// holds them.
#include <vector>

#include "core/archive.h"
#include "display/state.h"

namespace zavik {

namespace {

// Keeps the alpha byte out of the saved words: a stored 0xFF123456 is written as 0x123456.
constexpr Rgb ColourBits = 0xFFFFFF;

}  // namespace

void SerializeSurface(Archive& ar, Surface& surface) {
  int32_t width = surface.Width(), height = surface.Height();
  ar.I32("surface_width", width);
  ar.I32("surface_height", height);
  ar.Check(width >= 1 && height >= 1 && width <= MaxSurfaceSide && height <= MaxSurfaceSide,
           "a window surface of a size out of range");
  // A pixel takes four bytes, so reading 640 x 480 needs 1228800 bytes left. Dividing the
  // remainder avoids scaling the pixel count.
  ar.Check(static_cast<size_t>(width) * static_cast<size_t>(height) <= ar.Remaining() / 4,
           "a window surface whose pixels do not fit its size");
  // Leaves before Resize and the line buffer, so a refused size neither allocates nor alters the
  // surface.
  if (!ar.Ok()) return;
  if (ar.Reading()) surface.Resize(width, height);
  std::vector<uint32_t> line(static_cast<size_t>(width));
  for (int y = 0; y < height && ar.Ok(); ++y) {
    uint32_t* row = surface.Row(y);
    if (!ar.Reading())
      for (int x = 0; x < width; ++x) line[x] = row[x] & ColourBits;
    ar.Words("pixels", line.data(), line.size());
    if (ar.Reading())
      for (int x = 0; x < width; ++x) row[x] = OpaquePixel(line[x] & ColourBits);
  }
  // Writes through Row() are not counted, and Resize counts nothing when the size is unchanged.
  if (ar.Reading()) surface.Touch();
}

void WindowSlot::Serialize(Archive& ar) {
  ar.U32("hwnd", hwnd);
  // Handle 0 marks a free slot, so a saved window cannot carry it.
  ar.Check(hwnd != 0, "a window out of range");
  ar.I32("record_address", recordAddress);
  ar.U32("flags", flags);
  ar.I32("width", width);
  ar.I32("height", height);
  ar.I32("title_box", titleBox);
  ar.U32("colours", colours);
  HostWindow& w = *form;
  // Locals stand in for the form's state: writing saves these values, while reading overwrites
  // them and applies them below.
  int32_t clientWidth = w.ClientWidth(), clientHeight = w.ClientHeight(), left = w.Left(), top = w.Top();
  bool visible = w.IsVisible();
  std::string caption = w.Caption();
  ar.I32("client_width", clientWidth);
  ar.I32("client_height", clientHeight);
  ar.I32("left", left);
  ar.I32("top", top);
  ar.Bool("visible", visible);
  ar.Text("caption", caption, MaxSavedText);
  SerializeSurface(ar, w.Scr());
  // Writing ends here. A failed read does too, leaving the form's visibility, size, position and
  // caption as they were.
  if (!ar.Reading() || !ar.Ok()) return;
  if (visible) w.Show();
  else w.Hide();
  w.SetClientSize(clientWidth, clientHeight);
  w.Move(left, top);
  w.SetCaption(caption);
  w.Scr().Refresh();
}

void Display::SerializePalette(Archive& ar) {
  for (Rgb& c : Palette16) {
    ar.U32("palette", c);
    // Clears the top byte of a loaded entry, keeping it in 0xRRGGBB form.
    if (ar.Reading()) c &= ColourBits;
  }
}

void Display::SerializeWindowing(Archive& ar) {
  ar.Bool("dragging", dragging);
  ar.Bool("close_pressed", closePressed);
  ar.U32("next_handle", nextHandle);
}

}  // namespace zavik
