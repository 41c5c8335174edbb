// What the fuzz targets share: a scratch folder, a quiet player host that starts no
// processes, a reader of the fuzz input, and host entries that must not take long.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/headless/headless_host.h"
#include "session/player.h"

namespace zavik::fuzz {

// The time limit of the fuzzers' own build (ZAVIK_FUZZ_STRETCH_LIMIT_MS defined): the
// player must hand control back to the host (end the entry, yield for events, or show a
// box, where the desktop runs its event loop) within that time, or the input is a finding,
// as it would freeze the desktop. A long command list that yields as it goes is an
// application's right; a stretch without a yield is not. Without the limit it measures
// nothing.
class StretchWatch {
 public:
  // A host entry begins.
  void Begin(const char* what) {
    entry_ = what;
    since_ = std::chrono::steady_clock::now();
  }
  // The player hands control back (`how`: a yield, a box, the entry's end).
  void HandedBack([[maybe_unused]] const char* how) {
#ifdef ZAVIK_FUZZ_STRETCH_LIMIT_MS
    const auto now = std::chrono::steady_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - since_).count();
    if (ms > ZAVIK_FUZZ_STRETCH_LIMIT_MS) {
      std::fprintf(stderr, "fuzz: %s ran %lld ms before %s (limit %d ms)\n", entry_, static_cast<long long>(ms), how,
                   ZAVIK_FUZZ_STRETCH_LIMIT_MS);
      std::abort();
    }
    since_ = now;
#endif
  }

 private:
  const char* entry_ = "an entry";
  std::chrono::steady_clock::time_point since_ = std::chrono::steady_clock::now();
};

// The headless host without output and without processes: a fuzzed image never starts
// the decompressor. Every host entry runs under the stretch limit above.
class FuzzHost : public HeadlessHost {
 public:
  FuzzHost() { messages = nullptr; }
  bool StartProcess(const std::string& program, const std::vector<std::string>&, std::string& error) override {
    error = program + ": no processes are started while fuzzing";
    return false;
  }
  void ProcessEvents() override {
    watch_.HandedBack("a yield");
    HeadlessHost::ProcessEvents();
  }
  bool MessageBox(const std::string& text, BoxIcon icon, BoxButtons buttons) override {
    watch_.HandedBack("a message box");
    return HeadlessHost::MessageBox(text, icon, buttons);
  }

  // Runs one host entry under the time limit.
  template <class Action>
  void Timed(const char* what, Action&& action) {
    watch_.Begin(what);
    action();
    watch_.HandedBack("its end");
  }

 private:
  StretchWatch watch_;
};

// Set up once per process: the Qt application (fonts, images) and a private scratch
// folder, which is also the temporary folder (TEMP) of every player.
const std::string& ScratchFolder();
// Empties the scratch folder and writes `bytes` into a file `name` there; its path.
std::string FreshFile(const std::string& name, std::string_view bytes);
// A file the build made (an example, the font bitmap), by its path in the build folder.
// Where the targets were copied out of the build (by oss/build.sh), it is read from the
// folder zavik-fuzz-data beside the running target instead.
std::string BuildFile(const std::string& relative);
// The program path of every player: the build's zavik-run, so the font bitmap is found.
std::string ProgramPath();

// One tick as zavik-run runs it: 20 ms of virtual time, the clock refresh, then Timer1.
inline void Tick(Player& p, FuzzHost& host) {
  host.virtualSeconds += 0.020;
  host.Timed("a clock refresh", [&] { p.Timer2(); });
  host.Timed("a tick", [&] { p.Timer1(); });
}
// Ends a run that is still going with the orderly clean-up (temporary files removed).
void Finish(Player& p);

// Reads the fuzz input front to back: little-endian numbers, zeros past the end.
class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool AtEnd() const { return at_ >= size_; }
  size_t Left() const { return AtEnd() ? 0 : size_ - at_; }
  uint8_t U8() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t U16() { return static_cast<uint16_t>(U8() | (U8() << 8)); }
  uint32_t U32() { return U16() | (static_cast<uint32_t>(U16()) << 16); }
  // The next n bytes (fewer at the end).
  std::string_view Take(size_t n) {
    const size_t k = n < Left() ? n : Left();
    const std::string_view out(reinterpret_cast<const char*>(data_) + at_, k);
    at_ += k;
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace zavik::fuzz
