// A fresh player for display tests: a guest that only loops, the library initialised,
// and helpers that run a command list poked into data memory through the API gate.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/machine.h"
#include "display/state.h"
#include "services/dispatch.h"
#include "session/player.h"
#include "support/testkit.h"

namespace zavik::test {

// Where the tests put things in data memory.
inline constexpr int32_t ListAt = 0x100;
inline constexpr int32_t RecordAt = 0x40;    // a WindowRecord
inline constexpr int32_t BoxAt = 0x4000;     // a text or graphics box record
inline constexpr int32_t BufferAt = 0x9000;  // a signal buffer
inline constexpr int32_t SourceAt = 0xA000;  // pixels or text for a command to read

// A copy of a surface's pixels, to compare with later.
inline std::vector<uint32_t> PixelsOf(const Surface& s) { return {s.Pixels().begin(), s.Pixels().end()}; }

class DisplayTest : public ::testing::Test {
 protected:
  DisplayTest() : rig_(TempFile("loop.bin", ImageWithCode("\xEB\xFE"))) {
    p().svc.LibraryInited = true;
  }

  Player& p() { return rig_.p(); }
  HeadlessHost& host() { return rig_.host; }
  std::string LogText() const { return rig_.LogText(); }

  // Runs the commands (codes and parameters; the list end is added) through the API
  // gate, as the far call of a guest would. Returns EBX after the list.
  uint32_t Run(std::vector<uint32_t> list) {
    list.push_back(0);
    for (size_t i = 0; i < list.size(); ++i) Poke32(ListAt + static_cast<int32_t>(4 * i), list[i]);
    p().cpu.Regs[EBX] = ListAt;
    p().Enter([this] { ApiDispatch(p(), 0xC7); });
    return static_cast<uint32_t>(p().cpu.Regs[EBX]);
  }

  void Poke8(int32_t at, uint8_t v) { p().cpu.DataMemory.bytes.at(static_cast<size_t>(at)) = v; }
  void Poke32(int32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) Poke8(at + i, static_cast<uint8_t>(v >> (8 * i)));
  }
  void PokeBytes(int32_t at, const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) Poke8(at + static_cast<int32_t>(i), static_cast<uint8_t>(bytes[i]));
  }
  uint8_t Peek8(int32_t at) { return p().cpu.DataMemory.bytes.at(static_cast<size_t>(at)); }
  uint32_t Peek32(int32_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | Peek8(at + i);
    return v;
  }

  // Opens a window for content w x h with its record at RecordAt (or `record`).
  void OpenWindow(int32_t w, int32_t h, int32_t record = RecordAt) { Run({0x20, static_cast<uint32_t>(record), 0, static_cast<uint32_t>(w), static_cast<uint32_t>(h)}); }
  WindowSlot& Slot(int i) { return p().disp.WindowTable.at(static_cast<size_t>(i)); }
  Surface& Scr(int i = 0) { return Slot(i).form->Scr(); }
  Rgb Pixel(int x, int y, int slot = 0) { return Scr(slot).GetPixel(x, y); }
  Rgb Palette(int i) { return p().disp.Palette16.at(static_cast<size_t>(i)); }

  // The signal buffer at BufferAt; signals are read back from it in order.
  void InitSignals() { Run({0x60, 0x400, BufferAt, 0xFFFFFFFF, 0xFFFFFFFE}); }
  std::vector<uint32_t> Signals() {
    std::vector<uint32_t> out;
    for (int32_t i = 0; i < p().svc.SignalBuffer.WritePos / 4 && i < 256; ++i) out.push_back(Peek32(BufferAt + 4 * i));
    return out;
  }

 private:
  Rig rig_;
};

}  // namespace zavik::test
