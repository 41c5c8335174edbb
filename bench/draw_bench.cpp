/*
 * Builds a player around a tiny looping guest, fills its text and graphics boxes with fixed
 * patterns through guest memory, and times single redraws of them. DrawRig sets everything up once
 * in its constructor, and its timing methods then run one action each inside Player::Enter.
 * PrintDrawResult makes sure a Qt application exists before the rig, discards one warm-up redraw,
 * and interleaves the samples before it takes medians.
 */
#include "draw_bench.h"

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/machine.h"
#include "core/memory.h"
#include "display/commands.h"
#include "display/font_code.h"
#include "host/headless/headless_host.h"
#include "services/dispatch.h"
#include "session/player.h"

namespace zavik::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int Columns = 80, Rows = 25, Width = 640, Height = 480;
constexpr uint32_t DataSize = 4 << 20;
// Where things lie in data memory.
constexpr int32_t ListAt = 0x100, RecordAt = 0x40, ByteBox = 0x1000, CodeBox = 0x6000, PixelBox = 0x10000,
                  SourceAt = 0x200000;
constexpr uint32_t ByteMode = 0xC0, CodeMode = 0, ColouredCells = 1, NoDrawing = 0x8000;

// An image that only loops, with 4 MB of data memory.
std::string LoopImage() {
  std::string img(24, '\0');
  // The jump is 5 bytes long and its displacement counts from its end, so 5 + 19 = 24 lands just
  // behind the header, on the two bytes EB FE, which jump to themselves.
  img[0] = '\xE9';  // jmp rel32 to offset 24
  img[1] = 19;
  img.replace(8, 4, "KEME");
  // Little-endian: 4 << 20 is 0x400000, stored as 00 00 40 00.
  for (int i = 0; i < 4; ++i) img[16 + i] = static_cast<char>(DataSize >> (8 * i));
  return img + "\xEB\xFE";
}

// A player with one 640 x 480 window holding the boxes measured.
class DrawRig {
 public:
  DrawRig() {
    host_.messages = nullptr;
    const std::string image = std::string(ZAVIK_BENCH_DIR) + "/draw_loop.bin";
    std::ofstream(image, std::ios::binary) << LoopImage();
    player_ = std::make_unique<Player>(host_, std::string(ZAVIK_BENCH_DIR) + "/../zavik-run", image);
    player_->Start();
    p().svc.LibraryInited = true;
    LoadFontBitmap(p(), std::string(ZAVIK_BENCH_DIR) + "/../zavik.bmp");
    if (!p().disp.FontBitmapLoaded) Fail("no font bitmap beside zavik-run");
    // This list has to run first, since the three after it pass the same RecordAt.
    Run({0x20, RecordAt, 0, Width, Height});
    Run({0x28, ColouredCells, ByteBox, 0x0F, Columns, Rows, 0, 0, RecordAt, ByteMode, 0x20});
    Run({0x28, ColouredCells, CodeBox, 0x0F, Columns, Rows, 0, 0, RecordAt, CodeMode, 0x20});
    Run({0x30, NoDrawing, PixelBox, 4, 0, Width, Height, 0, 0, RecordAt});
    FillCells();
    // 4 x 640 x 480 is 0x12C000 bytes, so the box's pixels end at 0x13C040, below SourceAt, and
    // the source ends at 0x32C000, inside the 4 MB. The two factors give the box and the source
    // different patterns.
    for (uint32_t i = 0; i < 4u * Width * Height; ++i) {
      Poke8(PixelBox + 64 + static_cast<int32_t>(i), static_cast<uint8_t>(i * 7));
      Poke8(SourceAt + static_cast<int32_t>(i), static_cast<uint8_t>(i * 13));
    }
    if (p().Ended()) Fail("the drawing set-up ended the player: " + p().EndReason());
  }

  Player& p() { return *player_; }

  double TextBoxMs(int32_t box) {
    MarkUndrawn(box);
    return Timed([&] { RedrawTextBox(p(), box, 0, 0, 0, 0); });
  }
  double GraphicsMs() {
    return Timed([&] { RedrawGraphicsBox(p(), PixelBox, 0, 0, 0, 0); });
  }
  double ImageDrawMs() {
    // The list is written before the clock starts, so only the dispatch is timed.
    PokeList({0x4C, 4, PixelBox, 0, 0, Width, Height, 0, SourceAt, 15});
    return Timed([&] { Dispatch(); });
  }

 private:
  [[noreturn]] static void Fail(const std::string& what) {
    std::fprintf(stderr, "zavik-bench: %s\n", what.c_str());
    std::exit(1);
  }
  template <typename F>
  double Timed(F&& action) {
    const auto start = Clock::now();
    p().Enter(action);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  // The checked at() throws for an address outside data memory instead of writing past it.
  void Poke8(int32_t at, uint8_t v) { p().cpu.DataMemory.bytes.at(static_cast<size_t>(at)) = v; }
  void Poke32(int32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) Poke8(at + i, static_cast<uint8_t>(v >> (8 * i)));
  }
  void PokeList(std::vector<uint32_t> list) {
    list.push_back(0);
    for (size_t i = 0; i < list.size(); ++i) Poke32(ListAt + static_cast<int32_t>(4 * i), list[i]);
  }
  void Dispatch() {
    p().cpu.Regs[EBX] = ListAt;
    ApiDispatch(p(), 0xC7);
  }
  void Run(const std::vector<uint32_t>& list) {
    PokeList(list);
    p().Enter([&] { Dispatch(); });
  }
  // Cells start 64 bytes into a box and take 8 bytes each. The 2000 cells of a box therefore end
  // 0x3EC0 bytes after its start, which keeps ByteBox below CodeBox and CodeBox below PixelBox.
  static int32_t Cell(int32_t box, int index) { return box + 64 + 8 * index; }
  // Byte cells: every printable byte in turn. Code cells: per row 40 single-width letters,
  // then 20 double-width characters of varied rows (kanji, kana, full-width forms).
  void FillCells() {
    for (int k = 0; k < Columns * Rows; ++k) {
      // Gives 0x21 to 0xDE in turn. The 32-bit write also clears bytes 1 to 3 of the cell, so byte
      // 6 can be set separately afterwards.
      Poke32(Cell(ByteBox, k), static_cast<uint32_t>(0x21 + k % 0xBE));
      Poke8(Cell(ByteBox, k) + 6, static_cast<uint8_t>(k % 16));
    }
    for (int row = 0; row < Rows; ++row)
      for (int col = 0; col < Columns; ++col) {
        const int k = row * Columns + col;
        uint32_t code = 0x4E41 + static_cast<uint32_t>(k % 26);
        if (col >= 40) {
          // Columns 40 and 41 share one pair number, as do 42 and 43, and each row moves on by 20.
          // Row 1, column 42 gives pair 21, so lead 0x97 and trail 0xB4.
          const int pair = (col - 40) / 2 + 20 * row;
          const auto lead = static_cast<uint8_t>(0x82 + pair % 29);  // 0x82 .. 0x9E
          const auto trail = static_cast<uint8_t>(0x9F + pair % 40);
          // Both columns of a pair start from the same code, and the odd column takes the one
          // after it.
          code = JisOfSjis(lead, trail, DoubleByteBase) + static_cast<uint32_t>(col % 2);
        }
        Poke32(Cell(CodeBox, k), code);
        // Bytes 4 and 6 add up to 15, so they never hold the same value in a cell.
        Poke8(Cell(CodeBox, k) + 4, static_cast<uint8_t>(15 - k % 16));
        Poke8(Cell(CodeBox, k) + 6, static_cast<uint8_t>(k % 16));
      }
  }
  // Clears byte 3 of each cell, so that every timed redraw finds that byte in the same state,
  // whatever the redraw before it left there.
  void MarkUndrawn(int32_t box) {
    for (int k = 0; k < Columns * Rows; ++k) Poke8(Cell(box, k) + 3, 0);
  }

  // Declared before player_, which is built on it, so that the host is destroyed after the player.
  HeadlessHost host_;
  std::unique_ptr<Player> player_;
};

double CopyMs(std::vector<uint32_t>& to, const std::vector<uint32_t>& from) {
  const auto start = Clock::now();
  std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  // The volatile read uses the copied data, so the compiler cannot drop the memcpy as having no
  // effect.
  volatile uint32_t sink = to[to.size() / 2];
  (void)sink;
  return ms;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // For an even count this is the upper of the two middle values: of four samples, the third
  // smallest.
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

void PrintDrawResult(int samples) {
  if (!QGuiApplication::instance() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "zavik-bench";
  char* argv[] = {name, nullptr};
  std::unique_ptr<QGuiApplication> app;
  // An application the caller already made is used as it is. One made here is declared before the
  // rig and so outlives it.
  if (!QGuiApplication::instance()) app = std::make_unique<QGuiApplication>(argc, argv);
  DrawRig rig;
  std::vector<uint32_t> from(static_cast<size_t>(Width) * Height, 0x123456), to(from.size());
  std::vector<double> bytes, font, gfx, image, copy;
  rig.TextBoxMs(CodeBox);  // the first print of each character renders it into the cache
  for (int i = 0; i < samples; ++i) {
    bytes.push_back(rig.TextBoxMs(ByteBox));
    font.push_back(rig.TextBoxMs(CodeBox));
    gfx.push_back(rig.GraphicsMs());
    image.push_back(rig.ImageDrawMs());
    copy.push_back(CopyMs(to, from));
  }
  std::printf("RESULT draw textbox_bytes_ms=%.4f textbox_font_ms=%.4f gfx_redraw_ms=%.4f imagedraw_ms=%.4f copy_ms=%.4f\n",
              Median(bytes), Median(font), Median(gfx), Median(image), Median(copy));
}

}  // namespace zavik::bench
