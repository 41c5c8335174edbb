// Graphics boxes (pixel buffers in the application's data memory shown in its window),
// and drawing pixel blocks and lines straight onto a window's surface.
#include <algorithm>

#include "console/format.h"
#include "console/system.h"
#include "core/cpu.h"
#include "core/memory.h"
#include "display/commands.h"
#include "display/frame.h"
#include "display/guest_view.h"
#include "services/dispatch.h"
#include "shell/ending.h"

namespace zavik {

namespace {

enum : int {
  FOptions = 16, FDepth = 20, FViewWidth = 24, FViewHeight = 28, FX = 32, FY = 36, FWindow = 40,
  FBufferWidth = 48, FBufferHeight = 52, FViewX = 56, FViewY = 60, FPixels = 64,
};
constexpr uint32_t KeepPixels = 0x1000;
constexpr uint32_t NoDrawing = 0x8000;
constexpr uint32_t ViewSizeGiven = 2;

bool KnownDepth(uint32_t depth) { return depth == 1 || depth == 2 || depth == 4; }

// The window of a box: the slot index is the low byte of its window record.
WindowSlot* BoxWindow(System& p, int32_t box) {
  const uint8_t* record = DataBytes(p, static_cast<uint32_t>(BoxField(p, box, FWindow)), 1);
  return record ? OpenSlot(p, *record) : nullptr;
}

uint32_t ReadPixel(const System& p, int32_t selector, int64_t at, uint32_t depth) {
  const int32_t off = GuestOffset(at);
  switch (depth) {
    case 1: return ReadByte(p.cpu, selector, off);
    case 2: return ReadByte(p.cpu, selector, off) | (ReadByte(p.cpu, selector, GuestOffset(int64_t{off} + 1)) << 8);
    default: return ReadDword(p.cpu, selector, off);
  }
}

int Channel5(uint32_t v) { return static_cast<int>((v & 0x1F) * 33 / 4); }
int Channel6(uint32_t v) { return static_cast<int>((v & 0x3F) * 65 / 16); }

// Graphics boxes take red from the low bits and bytes.
Rgb BoxColour(const System& p, uint32_t v, uint32_t depth) {
  switch (depth) {
    case 1: return PaletteColour(p, v);
    case 2: return MakeRgb(Channel5(v), Channel6(v >> 5), Channel5(v >> 11));
    default: return MakeRgb(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
  }
}

// ImageDraw takes red from the high bits and bytes.
Rgb ImageColour(const System& p, uint32_t v, uint32_t depth) {
  switch (depth) {
    case 1: return PaletteColour(p, v);
    case 2: return MakeRgb(Channel5(v >> 11), Channel6(v >> 5), Channel5(v));
    default: return MakeRgb((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
}

// The part [lo, hi) of the steps 0 .. n - 1 whose surface coordinate origin + step lies in
// [0, limit): only the pixels on the surface are visited.
struct Steps {
  int64_t lo, hi;
};
Steps OnSurface(int64_t origin, int64_t n, int limit) {
  return {std::max<int64_t>(0, -origin), std::min<int64_t>(n, limit - origin)};
}

// Which way a pixel's bytes give its colour.
enum class Order { Box, Image };

Rgb ColourOf(const System& p, uint32_t v, uint32_t depth, Order order) {
  return order == Order::Box ? BoxColour(p, v, depth) : ImageColour(p, v, depth);
}

// Converts n pixels of `depth` bytes lying one after another at `in` into stored pixels.
void ConvertRow(const System& p, const uint8_t* in, int64_t n, uint32_t depth, Order order, uint32_t* out) {
  switch (depth) {
    case 1:
      for (int64_t j = 0; j < n; ++j) out[j] = OpaquePixel(PaletteColour(p, in[j]));
      return;
    case 2:
      for (int64_t j = 0; j < n; ++j)
        out[j] = OpaquePixel(ColourOf(p, in[2 * j] | (in[2 * j + 1] << 8), 2, order));
      return;
    default:
      // Box order: bytes red, green, blue; image order: blue, green, red.
      const int r = order == Order::Box ? 0 : 2, b = 2 - r;
      for (int64_t j = 0; j < n; ++j) {
        const uint8_t* q = in + 4 * j;
        out[j] = 0xFF000000u | (static_cast<uint32_t>(q[r]) << 16) | (static_cast<uint32_t>(q[1]) << 8) | q[b];
      }
  }
}

// Draws n pixels of a row of guest pixels, the first at guest offset `at` (modulo 2^32)
// of the memory `selector` reads, into `out`. A row lying wholly inside that memory is
// converted straight from it; any other goes pixel by pixel through the memory reads
// (bytes outside read 0, offsets wrap).
void DrawGuestRow(const System& p, int32_t selector, uint64_t at, int64_t n, uint32_t depth, Order order,
                  uint32_t* out) {
  const GuestMemory& mem = selector <= 7 ? p.cpu.CodeMemory : p.cpu.DataMemory;
  const uint64_t first = static_cast<uint32_t>(at);
  if (first + static_cast<uint64_t>(n) * depth <= mem.size) {
    ConvertRow(p, mem.bytes.data() + first, n, depth, order, out);
    return;
  }
  for (int64_t j = 0; j < n; ++j)
    out[j] = OpaquePixel(ColourOf(p, ReadPixel(p, selector, static_cast<int64_t>(at + static_cast<uint64_t>(j) * depth), depth), depth, order));
}

// Fills `count` pixels of `depth` bytes from `start` through the memory operations. At
// the first pixel that does not lie wholly inside data memory the write takes its fault
// path once and the fill stops there.
void FillPixels(System& p, int64_t start, int64_t count, uint32_t depth, uint32_t fill) {
  const int32_t ds = p.cpu.SegRegs[DS];
  for (int64_t k = 0; k < count; ++k) {
    const int64_t at = start + k * depth;
    const bool inside = p.cpu.DataMemory.Contains(at, depth);
    if (depth == 4) {
      WriteDword(p.cpu, ds, GuestOffset(at), fill);
    } else {
      WriteByte(p.cpu, ds, GuestOffset(at), fill & 0xFF);
      if (depth == 2) WriteByte(p.cpu, ds, GuestOffset(at + 1), (fill >> 8) & 0xFF);
    }
    if (!inside) return;
  }
}

}  // namespace

void RedrawGraphicsBox(System& p, int32_t box, int32_t column, int32_t row, int32_t count, int32_t rows) {
  const uint32_t depth = static_cast<uint32_t>(BoxField(p, box, FDepth)) & 7;
  const int32_t width = BoxField(p, box, FViewWidth), height = BoxField(p, box, FViewHeight);
  const int64_t x = BoxField(p, box, FX), y = BoxField(p, box, FY);
  const int64_t stride = BoxField(p, box, FBufferWidth);
  const int64_t viewX = BoxField(p, box, FViewX), viewY = BoxField(p, box, FViewY);
  WindowSlot* slot = BoxWindow(p, box);
  if (!slot || !ClipRegion(width, height, column, row, count, rows) || !KnownDepth(depth)) return;
  Surface& s = slot->form->Scr();
  const int64_t left = frame::SurfaceX(x + column), top = frame::SurfaceY(y + row);
  const Steps is = OnSurface(top, rows, s.Height()), js = OnSurface(left, count, s.Width());
  const int64_t pixels = static_cast<int64_t>(static_cast<uint32_t>(box)) + FPixels;
  const int32_t ds = p.cpu.SegRegs[DS];
  if (is.lo >= is.hi || js.lo >= js.hi) return;
  for (int64_t i = is.lo; i < is.hi; ++i) {
    // Guest offsets wrap modulo 2^32: unsigned arithmetic keeps the low bits exact.
    const uint64_t index = static_cast<uint64_t>(viewY + row + i) * static_cast<uint64_t>(stride) +
                           static_cast<uint64_t>(viewX + column + js.lo);
    const uint64_t at = static_cast<uint64_t>(pixels) + index * depth;
    DrawGuestRow(p, ds, at, js.hi - js.lo, depth, Order::Box, s.Row(static_cast<int>(top + i)) + (left + js.lo));
  }
  s.Touch();
  s.Refresh();
}

void GraphicsBoxOpen(System& p) {
  const uint32_t options = ReadParam(p);
  const auto box = static_cast<int32_t>(ReadParam(p));
  const uint32_t depth = ReadParam(p);
  const uint32_t fill = ReadParam(p);
  const uint32_t bufferWidth = ReadParam(p), bufferHeight = ReadParam(p);
  SetBoxField(p, box, FBufferWidth, bufferWidth);
  SetBoxField(p, box, FBufferHeight, bufferHeight);
  SetBoxField(p, box, FViewX, 0);
  SetBoxField(p, box, FViewY, 0);
  uint32_t viewWidth = bufferWidth, viewHeight = bufferHeight;
  if ((options & 0xFFF) == ViewSizeGiven) {
    viewWidth = ReadParam(p);
    viewHeight = ReadParam(p);
  }
  const uint32_t x = ReadParam(p), y = ReadParam(p), windowRecord = ReadParam(p);
  WriteBoxSignature(p, box);
  const uint32_t fields[] = {options, depth, viewWidth, viewHeight, x, y, windowRecord};
  for (int i = 0; i < 7; ++i) SetBoxField(p, box, FOptions + 4 * i, fields[i]);
  if (!(options & KeepPixels)) {
    if (!KnownDepth(depth & 7)) {
      EndAtOnceWithBox(p, "不明な色数です。\nmode:" + HexPlain(depth) + "h", BoxIcon::None,
                       "GraphicsBoxOpen: unknown depth " + HexPlain(depth));
    }
    const int64_t count = int64_t{static_cast<int32_t>(viewWidth)} * static_cast<int32_t>(viewHeight);
    if (static_cast<int32_t>(viewWidth) > 0 && count > 0)
      FillPixels(p, static_cast<int64_t>(static_cast<uint32_t>(box)) + FPixels, count, depth & 7, fill);
  }
  if (!(options & NoDrawing)) RedrawGraphicsBox(p, box, 0, 0, 0, 0);
}

void ImageDraw(System& p) {
  const uint32_t depth = ReadParam(p);
  const auto box = static_cast<int32_t>(ReadParam(p));
  const int64_t x = static_cast<int32_t>(ReadParam(p)), y = static_cast<int32_t>(ReadParam(p));
  const int64_t width = static_cast<int32_t>(ReadParam(p)), height = static_cast<int32_t>(ReadParam(p));
  const int64_t skip = static_cast<int32_t>(ReadParam(p));
  const int64_t source = ReadParam(p);
  const auto selector = static_cast<int32_t>(ReadParam(p));
  const uint32_t d = depth & 7;
  if (!KnownDepth(d)) {
    MessageBox(p, "画像描画:未対応の色深度です。\nmode:" + HexPlain(depth));
    return;
  }
  WindowSlot* slot = BoxWindow(p, box);
  if (!slot) return;
  Surface& s = slot->form->Scr();
  const int64_t left = frame::SurfaceX(x), top = frame::SurfaceY(y), rowBytes = width * d + skip;
  const Steps is = OnSurface(top, height, s.Height()), js = OnSurface(left, width, s.Width());
  if (is.lo < is.hi && js.lo < js.hi) {
    for (int64_t i = is.lo; i < is.hi; ++i) {
      // In unsigned arithmetic: any product of guest sizes is defined, and the low 32 bits
      // are the guest's offset.
      const uint64_t at = static_cast<uint64_t>(source) + static_cast<uint64_t>(i) * static_cast<uint64_t>(rowBytes) +
                          static_cast<uint64_t>(js.lo) * d;
      DrawGuestRow(p, selector, at, js.hi - js.lo, d, Order::Image, s.Row(static_cast<int>(top + i)) + (left + js.lo));
    }
    s.Touch();
  }
  s.Refresh();
}

void LineDraw(System& p) {
  ReadParam(p);  // options, not used
  const auto box = static_cast<int32_t>(ReadParam(p));
  const uint32_t colour = ReadParam(p);
  int64_t at[4];
  for (int64_t& v : at) v = static_cast<int32_t>(ReadParam(p));
  WindowSlot* slot = BoxWindow(p, box);
  if (!slot) return;
  auto coord = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  Surface& s = slot->form->Scr();
  s.Line(coord(frame::SurfaceX(at[0])), coord(frame::SurfaceY(at[1])), coord(frame::SurfaceX(at[2])),
         coord(frame::SurfaceY(at[3])), PaletteColour(p, colour));
  s.Refresh();
}

void GraphicsBoxFlush(System& p) {
  const uint32_t options = ReadParam(p);
  if (static_cast<int32_t>(options) / 4096 == 4) EndAtOnce("GraphicsBoxFlush: not supported");
  MessageBox(p, "このグラフィックボックスフラッシュ関係には対応していません\napi=0x58\nopt=0x" + HexPlain(options));
  UnloadConsole(p);
}

}  // namespace zavik
