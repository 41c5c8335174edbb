// How the display reaches the records an application keeps in its data memory: box
// fields through the memory operations with the selector in DS, the window a record
// names, and the cells and pixels read straight from DataMemory (inside the array only).
#pragma once

#include <algorithm>
#include <cstdint>

#include "console/system.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "core/memory.h"
#include "display/state.h"

namespace zavik {

// Guest offsets wrap modulo 2^32, as the guest's own arithmetic does.
inline int32_t GuestOffset(int64_t offset) { return static_cast<int32_t>(static_cast<uint32_t>(offset)); }

inline int32_t BoxField(const System& p, int32_t box, int offset) {
  return static_cast<int32_t>(ReadDword(p.cpu, p.cpu.SegRegs[DS], GuestOffset(static_cast<int64_t>(box) + offset)));
}
inline void SetBoxField(System& p, int32_t box, int offset, uint32_t value) {
  WriteDword(p.cpu, p.cpu.SegRegs[DS], GuestOffset(static_cast<int64_t>(box) + offset), value);
}
// Writes "KEME" and "KE00" at box + 8 and box + 12.
inline void WriteBoxSignature(System& p, int32_t box) {
  SetBoxField(p, box, 8, 0x454D454B);   // "KEME"
  SetBoxField(p, box, 12, 0x3030454B);  // "KE00"
}

// The slot of an open window by its index, or nullptr.
inline WindowSlot* OpenSlot(System& p, uint32_t index) {
  if (index >= WindowSlots) return nullptr;
  WindowSlot& slot = p.disp.WindowTable[index];
  return slot.hwnd != 0 && slot.form ? &slot : nullptr;
}

// The bytes [offset, offset + length) of DataMemory, or nullptr when they are not all
// inside it.
inline uint8_t* DataBytes(System& p, int64_t offset, int64_t length) {
  return p.cpu.DataMemory.Contains(offset, length) ? p.cpu.DataMemory.data() + offset : nullptr;
}

// A surface coordinate from guest arithmetic: far-off values are pinned well outside
// every surface, so the pixel routines clip them without overflowing.
inline int SurfaceCoord(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -(1 << 28), 1 << 28)); }

// The colour of a Palette16 index from guest data: its low four bits select the entry.
inline Rgb PaletteColour(const System& p, uint32_t index) { return p.disp.Palette16[index & 15]; }

// Cuts a region of a box of width x height (cells or pixels) to the box; false when it
// starts outside. Count 0 and rows 0 stand for the rest of the row and all rows down to
// the last.
inline bool ClipRegion(int32_t width, int32_t height, int32_t column, int32_t row, int32_t& count, int32_t& rows) {
  if (column < 0 || column >= width || row < 0 || row >= height) return false;
  if (count == 0 || int64_t{column} + count > width) count = width - column;
  if (rows == 0 || int64_t{row} + rows > height) rows = height - row;
  return true;
}

}  // namespace zavik
