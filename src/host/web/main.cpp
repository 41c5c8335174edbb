// The browser build's entry points: the page's script (page/player.js) calls these through
// the module's ccall, with the handle of its run. The page starts a new run to open another
// image.
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/system.h"
#include "core/cpu.h"
#include "host/web/web_session.h"
#include "session/input.h"
#include "session/player_handle.h"
#include "session/snapshot.h"

namespace {

// One run of the page: made by zavik_open, whose handle the page keeps and passes to each
// call, and deleted by zavik_close. The module keeps no state of its own.
struct PageRun {
  explicit PageRun(const zavik::WebRunOptions& o) : session(o) {}
  zavik::WebSession session;
  std::string text;  // the last text handed to the page (kept until the next call)

  const char* Hand(std::string t) {
    text = std::move(t);
    return text.c_str();
  }
  zavik::System& Sys() { return session.Sys(); }
};

PageRun& Run(uintptr_t handle) { return *reinterpret_cast<PageRun*>(handle); }

}  // namespace

extern "C" {

// A run of `image` (a path in the page's file system), not started yet: its handle.
EMSCRIPTEN_KEEPALIVE uintptr_t zavik_open(const char* image, const char* recordPath, int virtualTime,
                                          double clockSeconds) {
  zavik::WebRunOptions o;
  o.image = image;
  o.recordPath = recordPath;
  o.virtualTime = virtualTime != 0;
  o.clockSeconds = clockSeconds;
  // The page owns the run from here until zavik_close.
  return reinterpret_cast<uintptr_t>(std::make_unique<PageRun>(o).release());
}

// Starts the run. Returns "" or why it could not start (then only zavik_close is left).
EMSCRIPTEN_KEEPALIVE const char* zavik_start(uintptr_t run) {
  std::string error;
  Run(run).session.Start(error);
  return Run(run).Hand(error);
}

EMSCRIPTEN_KEEPALIVE void zavik_frame(uintptr_t run, double pageMs) { Run(run).session.Frame(pageMs); }

EMSCRIPTEN_KEEPALIVE void zavik_step(uintptr_t run, int ticks) { Run(run).session.Step(ticks); }

EMSCRIPTEN_KEEPALIVE double zavik_ticks(uintptr_t run) { return static_cast<double>(Run(run).session.Ticks()); }

EMSCRIPTEN_KEEPALIVE int zavik_ended(uintptr_t run) { return Run(run).Sys().Ended() ? 1 : 0; }

// The console: the toggles as a bit mask (bit i: Check1(i)).
EMSCRIPTEN_KEEPALIVE int zavik_toggles(uintptr_t run) {
  int mask = 0;
  for (int i = 0; i < zavik::ToggleCount; ++i)
    if (Run(run).Sys().con.Check1[i]) mask |= 1 << i;
  return mask;
}

EMSCRIPTEN_KEEPALIVE const char* zavik_caption(uintptr_t run) { return Run(run).Hand(Run(run).Sys().con.Caption); }

EMSCRIPTEN_KEEPALIVE double zavik_log_lines(uintptr_t run) {
  return static_cast<double>(Run(run).Sys().con.Log.LineCount());
}

// The newest `count` lines of the log, newest first, one a line.
EMSCRIPTEN_KEEPALIVE const char* zavik_log_text(uintptr_t run, int count) {
  const zavik::Log& log = Run(run).Sys().con.Log;
  std::string out;
  for (size_t row = 0; row < log.LineCount() && row < static_cast<size_t>(count); ++row) {
    out += log.Line(row);
    out += '\n';
  }
  return Run(run).Hand(out);
}

// Saves the run into `path`; "" or why it could not.
EMSCRIPTEN_KEEPALIVE const char* zavik_save_state(uintptr_t run, const char* path) {
  PageRun& r = Run(run);
  if (r.Sys().Ended()) return r.Hand("no program is running");
  const std::vector<uint8_t> bytes = r.session.SaveStateBytes();
  if (bytes.empty()) return r.Hand("the player is busy");
  // Written straight into the page's own memory file system, which the page reads at once.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return r.Hand(out ? "" : std::string("cannot write ") + path);
}

// Loads the state in `path` into the run; "" (and the notes, one a line after a "+") or why
// it could not.
EMSCRIPTEN_KEEPALIVE const char* zavik_load_state(uintptr_t run, const char* path) {
  PageRun& r = Run(run);
  if (r.Sys().Ended()) return r.Hand("no program is running");
  std::vector<uint8_t> bytes;
  std::string error;
  if (!zavik::ReadStateFile(path, zavik::MaxStateFileLength(r.Sys().cpu.DataMemory.size), bytes, error))
    return r.Hand(error);
  std::vector<std::string> notes;
  if (!r.session.LoadStateBytes(bytes, error, notes)) return r.Hand(error);
  std::string out;
  for (const std::string& note : notes) out += "+" + note + "\n";
  return r.Hand(out);
}

// Ends the run in order (as closing the console does), closing a recording, and deletes it.
EMSCRIPTEN_KEEPALIVE void zavik_close(uintptr_t run) {
  const std::unique_ptr<PageRun> owned(&Run(run));
  owned->session.Close();
}

// zavik-bench's web line: a fresh player loads `image`, then runs the bare instruction loop
// (no tick budget, no pacing) until the program has ended or reaches `halt`. Returns the
// guest instructions a second, or -1 when the image does not run to its end.
EMSCRIPTEN_KEEPALIVE double zavik_bench(const char* image, double halt) {
  zavik::WebHost host;
  host.virtualTime = true;
  zavik::PlayerHandle player(host, "/zavik/zavik", image);
  player.Start();
  zavik::System& p = player.Sys();
  if (p.Ended()) return -1;
  const auto haltAt = static_cast<uint32_t>(halt);
  constexpr int64_t Chunk = int64_t{1} << 24;
  const int64_t before = p.cpu.InstrCount;
  const double start = emscripten_get_now();
  while (!p.Ended() && p.cpu.EIP != haltAt && p.con.Check1[zavik::TEmu]) player.Enter([&] { p.cpu.Run(Chunk); });
  const double seconds = (emscripten_get_now() - start) / 1000.0;
  if (!p.Ended() && p.cpu.EIP != haltAt) return -1;
  return seconds > 0 ? static_cast<double>(p.cpu.InstrCount - before) / seconds : -1;
}

}  // extern "C"

int main() { return 0; }
