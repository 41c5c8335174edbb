// Fuzz target: command lists through the gates, with key, mouse, toggle and timer events
// between ticks, given to a small application that waits for signals.
//
// Input: a 32-bit length and that many bytes copied into data memory from offset 0 (the
// lists and their records), then steps until the end, each an operation byte and its
// operands:
//   0 offset32            a dispatch of the list at that data offset through the API gate
//   1 offset32            the same through the system API gate
//   2 slot8 vk8           a key: down, a press when it types a character, up
//   3|4|5 slot8 x16 y16 buttons8   a mouse button down, up, or a move (surface coordinates)
//   6 n8                  1 to 16 ticks
//   7 index8              a click on a console toggle
#include <cstdint>
#include <string>

#include "display/input.h"
#include "fuzz_kit.h"
#include "services/dispatch.h"

namespace zavik::fuzz {
namespace {

constexpr uint32_t DataBytes = 0x40000;
constexpr uint32_t WaitList = DataBytes - 0x20;
constexpr int MostTicks = 64;

// The application: ESP at the top of data memory, then for ever: the wait list through
// the API gate (SignalAck that waits for a signal).
std::string WaitingImage() {
  std::string img(24, '\0');
  img[0] = '\xE9';  // jmp rel32 to offset 24
  img[1] = 19;
  img.replace(8, 4, "KEME");
  for (int i = 0; i < 4; ++i) img[16 + i] = static_cast<char>(DataBytes >> (8 * i));
  const char code[] = {
      '\xBC', 0, 0, 4, 0,                               // mov esp, 0x40000
      '\xBB', '\xE0', '\xFF', 3, 0,                     // again: mov ebx, WaitList
      '\x9A', 0, 0, 0, 0, '\xC7', 0,                    // call 0xC7:0
      '\xEB', '\xF2',                                   // jmp again
  };
  return img + std::string(code, sizeof code);
}

void Poke(Player& p, uint32_t at, std::string_view bytes) {
  GuestMemory& d = p.cpu.DataMemory;
  for (size_t i = 0; i < bytes.size() && at + i < d.size; ++i) d.data()[at + i] = static_cast<uint8_t>(bytes[i]);
}

void PokeWords(Player& p, uint32_t at, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) {
    const char b[4] = {static_cast<char>(w), static_cast<char>(w >> 8), static_cast<char>(w >> 16),
                       static_cast<char>(w >> 24)};
    Poke(p, at, {b, 4});
    at += 4;
  }
}

void DispatchAt(Player& p, FuzzHost& host, uint32_t offset, int32_t selector) {
  p.cpu.Regs[EBX] = static_cast<int32_t>(offset % DataBytes);
  host.Timed("a dispatch", [&] { p.Enter([&] { ApiDispatch(p, selector); }); });
}

// The slot of an open window, as the desktop only reports events of open windows.
int OpenSlot(const Player& p, uint8_t slot) {
  const int s = slot % WindowSlots;
  return p.disp.WindowTable[s].hwnd != 0 ? s : -1;
}

void Key(Player& p, FuzzHost& host, InputReader& in) {
  const int slot = OpenSlot(p, in.U8());
  const int vk = in.U8();
  if (slot < 0) return;
  host.Timed("a key", [&] {
    p.Enter([&] { KeyDown(p, slot, vk); });
    if (vk >= 0x20 && vk < 0x7F) p.Enter([&] { KeyPress(p, slot, static_cast<int16_t>(vk)); });
    p.Enter([&] { KeyUp(p, slot, vk); });
  });
}

void Mouse(Player& p, FuzzHost& host, InputReader& in, uint8_t op) {
  const int slot = OpenSlot(p, in.U8());
  const double x = static_cast<int16_t>(in.U16());
  const double y = static_cast<int16_t>(in.U16());
  const int buttons = in.U8() & 7;
  if (slot < 0) return;
  host.Timed("a mouse event", [&] {
    p.Enter([&] {
      if (op == 3) MouseDown(p, slot, x, y, buttons);
      else if (op == 4) MouseUp(p, slot, x, y, buttons);
      else MouseMove(p, slot, x, y, buttons);
    });
  });
}

void Toggle(Player& p, FuzzHost& host, InputReader& in) {
  const int index = in.U8() % ToggleCount;
  host.Timed("a toggle", [&] { p.ToggleClicked(index, !p.con.Check1[index]); });
}

}  // namespace
}  // namespace zavik::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zavik::fuzz;
  const std::string image = FreshFile("app.bin", WaitingImage());
  FuzzHost host;
  zavik::Player p(host, ProgramPath(), image);
  host.Timed("the start", [&] { p.Start(); });
  if (p.Ended()) std::abort();  // the application itself always loads
  InputReader in(data, size);
  const uint32_t memoryBytes = in.U32();
  Poke(p, 0, in.Take(memoryBytes < DataBytes ? memoryBytes : DataBytes));
  PokeWords(p, WaitList, {0x18, 1, 0, 0, 0x00});
  int ticks = 0;
  while (!in.AtEnd() && !p.Ended() && ticks < MostTicks) {
    const uint8_t op = in.U8() % 8;
    switch (op) {
      case 0: DispatchAt(p, host, in.U32(), 0xC7); break;
      case 1: DispatchAt(p, host, in.U32(), 0xCF); break;
      case 2: Key(p, host, in); break;
      case 3:
      case 4:
      case 5: Mouse(p, host, in, op); break;
      case 6:
        for (int n = in.U8() % 16 + 1; n > 0 && !p.Ended() && ticks < MostTicks; --n, ++ticks) Tick(p, host);
        break;
      default: Toggle(p, host, in); break;
    }
  }
  Finish(p);
  return 0;
}
