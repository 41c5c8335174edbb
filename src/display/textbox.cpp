// Text boxes: grids of 8-byte character cells in the application's data memory, drawn
// into its window from the font bitmap or in the window text font.
#include "console/console.h"
#include "console/system.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/memory.h"
#include "display/bmp.h"
#include "display/commands.h"
#include "display/font_code.h"
#include "display/frame.h"
#include "display/guest_view.h"
#include "display/print.h"
#include "display/text_codec.h"
#include "services/dispatch.h"
#include "shell/ending.h"

namespace zavik {

namespace {

// Record fields (offsets from the box).
enum : int {
  FOptions = 16, FColour = 20, FColumns = 24, FRows = 28, FX = 32, FY = 36, FWindow = 40, FMode = 44,
  FCells = 64,
};
constexpr uint32_t ColouredCells = 0x1;
constexpr uint32_t ShortCells = 0x10;
constexpr uint32_t TitleBox = 0x1000;
constexpr uint32_t StringByOffset = 0x4000;
constexpr int32_t ByteMode = 0xC0;
constexpr int CellBytes = 8;

// The offset of cell `index` of a box, in 64-bit arithmetic: far-off cells land beyond
// the data memory instead of wrapping into it.
int64_t CellOffset(int32_t box, int64_t index) {
  const __int128 off = static_cast<__int128>(static_cast<uint32_t>(box)) + FCells + static_cast<__int128>(CellBytes) * index;
  return static_cast<int64_t>(std::clamp<__int128>(off, -(int64_t{1} << 62), int64_t{1} << 62));
}

// The parts of a box record that drawing reads.
struct TextBox {
  int32_t box, options, columns, rows, x, y, mode;
  int m;  // cell height
  WindowSlot* slot;
};

TextBox ReadTextBox(System& p, int32_t box) {
  TextBox t{};
  t.box = box;
  t.options = BoxField(p, box, FOptions);
  t.columns = BoxField(p, box, FColumns);
  t.rows = BoxField(p, box, FRows);
  t.x = BoxField(p, box, FX);
  t.y = BoxField(p, box, FY);
  t.mode = BoxField(p, box, FMode);
  t.m = (t.options & ShortCells) ? 8 : 16;
  t.slot = OpenSlot(p, ReadDword(p.cpu, p.cpu.SegRegs[DS], BoxField(p, box, FWindow)));
  return t;
}

// The three rings around the cell area, the innermost one pixel outside it: black inside,
// then dark grey, then light grey.
void DrawBoxFrame(System& p, Surface& s, const TextBox& t) {
  const int64_t right = int64_t{t.x} + 8 * int64_t{t.columns}, bottom = int64_t{t.y} + int64_t{t.m} * t.rows;
  const int paletteOfRing[3] = {0, 7, 8};
  for (int ring = 0; ring < 3; ++ring)
    s.Rect(SurfaceCoord(frame::SurfaceX(t.x) - 1 - ring), SurfaceCoord(frame::SurfaceY(t.y) - 1 - ring),
           SurfaceCoord(frame::SurfaceX(right) + ring), SurfaceCoord(frame::SurfaceY(bottom) + ring),
           p.disp.Palette16[paletteOfRing[ring]]);
}

// The title path: the characters of the first row on the title bar, and the same text as
// the window's host caption. Drawn markers play no part.
void DrawTitle(System& p, const TextBox& t, int32_t column, int32_t count) {
  Surface& s = t.slot->form->Scr();
  const Rgb bar = PaletteColour(p, t.slot->colours);
  const Rgb text = PaletteColour(p, t.slot->colours >> 8);
  std::string caption;
  for (int64_t i = column; i < int64_t{column} + count; ++i) {
    const int64_t off = CellOffset(t.box, i);
    if (off >= static_cast<int64_t>(p.cpu.DataMemory.size)) break;  // no further cell holds a character
    const int left = SurfaceCoord(frame::CaptionCellLeft(i));
    s.FillRect(left, frame::CaptionTop, left + frame::CaptionCellWidth - 1,
               frame::CaptionTop + frame::CaptionCellHeight - 1, bar);
    const uint8_t* cell = DataBytes(p, off, 1);
    const uint8_t ch = cell ? cell[0] : 0;
    PrintByte(p, s, left, frame::CaptionTop, ch, text);
    if (ch != 0) caption += static_cast<char>(ch);
  }
  t.slot->form->SetCaption(Cp932ToUtf8(caption));
}

void FillCell(System& p, Surface& s, const TextBox& t, const uint8_t* cell, int left, int top) {
  const Rgb ground = (t.options & ColouredCells) ? PaletteColour(p, cell[6]) : p.disp.Palette16[8];
  s.FillRect(left, top, left + 7, top + t.m - 1, ground);
}

// A byte cell: the glyph of byte 0 from the font bitmap, combined by exclusive or, or
// printed when there is no font bitmap.
void DrawByteCell(System& p, Surface& s, const TextBox& t, uint8_t* cell, int left, int top) {
  FillCell(p, s, t, cell, left, top);
  const uint8_t ch = cell[0];
  if (ch != 0) {
    if (p.disp.FontBitmapLoaded)
      s.XorBlock(left, top + 1, p.disp.FontBitmap, 8 * (ch >> 4), t.m * (ch & 15), 8, t.m - 3);
    else
      PrintByte(p, s, left, top, ch, PaletteColour(p, cell[4]));
  }
  cell[3] = 1;
}

// A FontCode cell. Returns true when the character took the next cell too.
bool DrawCodeCell(System& p, Surface& s, const TextBox& t, int64_t off, int left, int top) {
  uint8_t* cell = DataBytes(p, off, CellBytes);
  const uint32_t code = cell[0] | (cell[1] << 8) | (cell[2] << 16);
  cell[3] = 1;
  const Rgb fore = PaletteColour(p, cell[4]);
  if (IsSingleWidth(code)) {
    FillCell(p, s, t, cell, left, top);
    PrintByte(p, s, left, top, static_cast<uint8_t>(code), fore);
    return false;
  }
  if (t.options & ColouredCells) {
    if (const uint8_t* next = DataBytes(p, off + CellBytes, CellBytes))
      s.FillRect(left + 8, top, left + 15, top + t.m - 1, PaletteColour(p, next[6]));
    FillCell(p, s, t, cell, left, top);
  } else {
    s.FillRect(left, top, left + 15, top + t.m - 1, p.disp.Palette16[8]);
  }
  const SjisPair pair = SjisOfFontCode(code);
  PrintPair(p, s, left, top, pair.lead, pair.trail, fore);
  return true;
}

// A cell whose corner lies too far off the surface for any of its pixels to land there:
// it is marked drawn as a drawn cell is, and nothing is drawn. Returns true when its
// FontCode character would take the next cell too.
bool MarkUnseenCell(const TextBox& t, uint8_t* cell) {
  cell[3] = 1;
  return t.mode != ByteMode && !IsSingleWidth(cell[0] | (cell[1] << 8) | (cell[2] << 16));
}

void DrawCells(System& p, const TextBox& t, int32_t column, int32_t row, int32_t count, int32_t rows) {
  Surface& s = t.slot->form->Scr();
  const auto memoryEnd = static_cast<int64_t>(p.cpu.DataMemory.size);
  for (int64_t j = row; j < int64_t{row} + rows; ++j) {
    if (CellOffset(t.box, j * t.columns + column) >= memoryEnd) return;
    const int top = SurfaceCoord(frame::SurfaceY(int64_t{t.y} + int64_t{t.m} * j));
    for (int64_t l = column; l < int64_t{column} + count; ++l) {
      const int64_t off = CellOffset(t.box, j * t.columns + l);
      uint8_t* cell = DataBytes(p, off, CellBytes);
      if (!cell) break;  // cells outside data memory count as drawn
      if (cell[3] == 1) continue;
      const int left = SurfaceCoord(frame::SurfaceX(int64_t{t.x} + 8 * l));
      if (!NearSurface(s, left, top)) {
        if (MarkUnseenCell(t, cell)) ++l;
      } else if (t.mode == ByteMode) DrawByteCell(p, s, t, cell, left, top);
      else if (DrawCodeCell(p, s, t, off, left, top)) ++l;
    }
  }
}

// Fills `count` cells from the first with the fill code and the box colour (foreground
// its complement in the low four bits); bytes 5 and 7 stay as they are.
void FillCells(System& p, int32_t box, int64_t count, uint32_t fill, uint32_t colour) {
  for (int64_t k = 0; k < count; ++k) {
    uint8_t* cell = DataBytes(p, CellOffset(box, k), CellBytes);
    if (!cell) return;
    for (int b = 0; b < 4; ++b) cell[b] = static_cast<uint8_t>(fill >> (8 * b));
    cell[4] = static_cast<uint8_t>((colour & 0xFF) ^ 0x0F);
    cell[6] = static_cast<uint8_t>(colour & 0xFF);
  }
}

// Reads character i of a PutString string.
uint32_t StringCode(System& p, int size, int32_t selector, int32_t string, int64_t i, uint32_t base) {
  switch (size) {
    case 0: return ReadDword(p.cpu, selector, GuestOffset(string + 4 * i));
    case 1: return ReadByte(p.cpu, selector, GuestOffset(string + i)) + base;
    default: {
      const int32_t at = GuestOffset(string + 2 * i);
      return (ReadByte(p.cpu, selector, at) | (ReadByte(p.cpu, selector, GuestOffset(int64_t{at} + 1)) << 8)) + base;
    }
  }
}

// Writes the characters into consecutive cells, on into the following rows. A cell outside
// data memory takes the write-protection path once; the cells beyond it are not tried.
void WriteString(System& p, int32_t box, int64_t firstCell, int32_t length, int size, int32_t selector,
                 int32_t string, uint32_t base, uint32_t colour) {
  bool faulted = false;
  for (int64_t i = 0; i < length; ++i) {
    if (size == 3) EndAtOnce("PutString: character size 3 is not supported");
    const uint32_t code = StringCode(p, size, selector, string, i, base);
    const int64_t off = CellOffset(box, firstCell + i);
    const bool inside = p.cpu.DataMemory.Contains(off, CellBytes);
    if (!inside && faulted) {
      if (off >= 0) return;  // past the end: no later cell lies inside
      if (off <= -CellBytes) {
        i += (-off) / CellBytes - 1;  // on to the first cell that reaches into data memory
        continue;
      }
    }
    WriteDword(p.cpu, p.cpu.SegRegs[DS], GuestOffset(off), code);
    WriteDword(p.cpu, p.cpu.SegRegs[DS], GuestOffset(off + 4), colour);
    if (!inside) faulted = true;
  }
}

}  // namespace

void TextboxOpen(System& p) {
  const uint32_t options = ReadParam(p);
  const auto box = static_cast<int32_t>(ReadParam(p));
  const uint32_t colour = ReadParam(p);
  const auto columns = static_cast<int32_t>(ReadParam(p));
  const auto rows = static_cast<int32_t>(ReadParam(p));
  const uint32_t x = ReadParam(p), y = ReadParam(p);
  const auto windowRecord = static_cast<int32_t>(ReadParam(p));
  const uint32_t mode = ReadParam(p);
  WriteBoxSignature(p, box);
  const uint32_t fields[] = {options, colour, static_cast<uint32_t>(columns), static_cast<uint32_t>(rows),
                             x, y, static_cast<uint32_t>(windowRecord), mode};
  for (int i = 0; i < 8; ++i) SetBoxField(p, box, FOptions + 4 * i, fields[i]);
  const uint32_t fill = ReadParam(p);
  if (fill & 7) {
    p.con.Log.Prepend("TextboxOpen: Textbox.Left Error!");
    EndAtOnce("TextboxOpen: the fill code " + std::to_string(fill) + " is not a multiple of 8");
  }
  if (columns > 0 && rows > 0) FillCells(p, box, int64_t{columns} * rows, fill, colour);
  if (options & TitleBox) {
    if (WindowSlot* slot = OpenSlot(p, ReadDword(p.cpu, p.cpu.SegRegs[DS], windowRecord))) slot->titleBox = box;
  }
  RedrawTextBox(p, box, 0, 0, 0, 0);
}

void PutString(System& p) {
  const uint32_t options = ReadParam(p);
  const auto column = static_cast<int32_t>(ReadParam(p));
  const auto row = static_cast<int32_t>(ReadParam(p));
  const auto box = static_cast<int32_t>(ReadParam(p));
  const uint32_t fore = ReadParam(p);
  const uint32_t back = ReadParam(p);
  const int size = static_cast<int>((options >> 12) & 3);
  const uint32_t base = size != 0 ? ReadParam(p) : 0;
  const auto length = static_cast<int32_t>(ReadParam(p));
  int32_t string = 0, selector = 0;
  if (options & StringByOffset) {
    string = static_cast<int32_t>(ReadParam(p));
    selector = static_cast<int32_t>(ReadParam(p));
  } else {
    // The string follows in the command list itself, padded to whole doublewords.
    // A negative length would move the cursor backwards: the list would never end.
    string = p.cpu.Regs[EBX];
    selector = p.cpu.SegRegs[DS];
    if (length < 0)
      EndRunawayList(p, "PutString:文字列の長さが負です(" + std::to_string(length) + ")",
                     "PutString: negative inline string length " + std::to_string(length));
    const auto n = static_cast<uint64_t>(length);
    SkipInline(p, "PutString", size == 0 ? 4 * n : (static_cast<uint64_t>(size) * n + 3) & ~uint64_t{3});
  }
  if (length == 0) {
    p.con.Log.Prepend("PutString:Length Error!");
    p.cpu.RequestStop(StopCause::Pause);
  }
  const uint32_t ground = (options & ColouredCells) ? back : static_cast<uint32_t>(BoxField(p, box, FColour)) & 0xFF;
  const uint32_t colour = fore + 65536u * ground;
  const int64_t firstCell = int64_t{row} * BoxField(p, box, FColumns) + column;
  WriteString(p, box, firstCell, length, size, selector, string, base, colour);
  RedrawTextBox(p, box, column, row, length, 1);
}

void RedrawTextBox(System& p, int32_t box, int32_t column, int32_t row, int32_t count, int32_t rows) {
  const TextBox t = ReadTextBox(p, box);
  if (!t.slot) return;
  Surface& s = t.slot->form->Scr();
  if ((count == 0 || rows == 0) && !(t.options & TitleBox) && (t.options & ColouredCells)) DrawBoxFrame(p, s, t);
  if (!ClipRegion(t.columns, t.rows, column, row, count, rows)) return;
  if (t.options & TitleBox) {
    DrawTitle(p, t, column, count);
    return;
  }
  DrawCells(p, t, column, row, count, rows);
  s.Refresh();
}

void LoadFontBitmap(System& p, const std::string& path) {
  p.disp.FontBitmapLoaded = false;
  Surface font(512, 256, 0x000000);
  if (!ReadBmpInto(path, font)) return;
  p.disp.FontBitmap = std::move(font);
  p.disp.FontBitmapLoaded = true;
}

}  // namespace zavik
