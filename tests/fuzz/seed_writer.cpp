// Writes the seeds of the fuzz targets whose inputs are files the player itself writes:
//   recording/     sessions of the demo recorded as the desktop records them (keys, a mouse
//                  move, a window's activation; one played to the program's end, one cut
//                  short), which replay as they were recorded;
//   state_decode/  a state of the hello example after two ticks, once in each of the
//                  target's four forms.
// Usage: fuzz_seed_writer OUT_DIR (the build's fuzz/seeds).
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_kit.h"
#include "session/input.h"
#include "session/record.h"
#include "session/snapshot.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t HeaderLength = 64;
constexpr size_t RawLengthAt = 48;
constexpr int VkReturn = 0x0D, VkEscape = 0x1B, VkUp = 0x26, VkLeft = 0x25;

std::string Example(const std::string& name) { return zavik::fuzz::BuildFile("examples/" + name + ".bin"); }

void Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// One step of a scripted session: at `tick`, this event (a tick itself is never one).
struct Step {
  int tick;
  zavik::InputEvent event;
};

zavik::InputEvent Key(zavik::InputKind kind, int vk) { return {.kind = kind, .slot = 0, .code = vk}; }

// The demo under a recording host, driven as the desktop drives it: the clock refresh and
// the tick each 20 ms of virtual time, the steps between ticks.
bool Record(const fs::path& path, const std::vector<Step>& steps, int ticks) {
  using namespace zavik;
  fuzz::FuzzHost host;
  RecordingHost recorder(host, path.string());
  if (!recorder.Ok()) return false;
  Player p(recorder, fuzz::ProgramPath(), Example("demo"));
  recorder.Attach(p);
  p.Start();
  for (int tick = 0; tick < ticks && !p.Ended(); ++tick) {
    for (const Step& s : steps)
      if (s.tick == tick && !p.Ended()) SendInput(p, s.event);
    if (p.Ended()) break;
    host.virtualSeconds += 0.020;
    SendInput(p, {.kind = InputKind::ClockRefresh});
    SendInput(p, {.kind = InputKind::Tick});
  }
  fuzz::Finish(p);
  return true;
}

bool Recordings(const fs::path& dir) {
  using zavik::InputKind;
  const std::vector<Step> steer = {
      {2, {.kind = InputKind::Activate, .slot = 0, .on = true}},
      {4, Key(InputKind::KeyDown, VkUp)},
      {5, Key(InputKind::KeyUp, VkUp)},
      {9, Key(InputKind::KeyDown, VkLeft)},
      {10, Key(InputKind::KeyUp, VkLeft)},
      {12, {.kind = InputKind::MouseMove, .slot = 0, .x = 40, .y = 30}},
      {14, {.kind = InputKind::KeyPress, .slot = 0, .code = 'p'}},
  };
  const std::vector<Step> quit = {
      {3, Key(InputKind::KeyDown, VkReturn)},
      {4, Key(InputKind::KeyUp, VkReturn)},
      {8, Key(InputKind::KeyDown, VkEscape)},
      {9, Key(InputKind::KeyUp, VkEscape)},
  };
  return Record(dir / "demo-steered-cut-short", steer, 30) && Record(dir / "demo-quit-to-the-end", quit, 60);
}

// The payload of a state file, decompressed.
std::vector<uint8_t> Payload(const std::vector<uint8_t>& file) {
  uint64_t rawLength = 0;
  for (int i = 0; i < 8; ++i) rawLength |= uint64_t{file[RawLengthAt + i]} << (8 * i);
  std::vector<uint8_t> raw(rawLength);
  uLongf length = static_cast<uLongf>(rawLength);
  if (uncompress(raw.data(), &length, file.data() + HeaderLength, static_cast<uLong>(file.size() - HeaderLength - 4)) !=
      Z_OK)
    return {};
  return raw;
}

std::vector<uint8_t> Prefixed(uint8_t mode, const std::vector<uint8_t>& front, const uint8_t* rest, size_t length) {
  std::vector<uint8_t> out{mode};
  out.insert(out.end(), front.begin(), front.end());
  out.insert(out.end(), rest, rest + length);
  return out;
}

bool States(const fs::path& dir) {
  using namespace zavik;
  fuzz::FuzzHost host;
  Player p(host, fuzz::ProgramPath(), Example("hello"));
  host.Timed("the start", [&] { p.Start(); });
  for (int i = 0; i < 2 && !p.Ended(); ++i) fuzz::Tick(p, host);
  if (p.Ended()) return false;
  HostClock clock;
  clock.timeOfDay = host.virtualSeconds;
  const std::vector<uint8_t> file = SaveState(p, clock);
  fuzz::Finish(p);
  const std::vector<uint8_t> raw = Payload(file);
  if (raw.empty()) return false;
  const std::vector<uint8_t> declared(file.begin() + RawLengthAt, file.begin() + RawLengthAt + 4);
  Write(dir / "file-as-saved", Prefixed(0, {}, file.data(), file.size()));
  Write(dir / "file-repaired", Prefixed(1, {}, file.data(), file.size()));
  Write(dir / "stream", Prefixed(2, declared, file.data() + HeaderLength, file.size() - HeaderLength - 4));
  Write(dir / "payload", Prefixed(3, {0}, raw.data(), raw.size()));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seed_writer OUT_DIR\n");
    return 2;
  }
  zavik::fuzz::ScratchFolder();
  const fs::path out = argv[1];
  for (const char* name : {"recording", "state_decode"}) fs::create_directories(out / name);
  if (!Recordings(out / "recording") || !States(out / "state_decode")) {
    std::fprintf(stderr, "fuzz_seed_writer: a seed could not be written\n");
    return 1;
  }
  return 0;
}
