// The browser build's entry points: the page's script (page/player.js) calls these through
// the module's ccall. One run at a time; the page starts a new one to open another image.
#include <emscripten.h>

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

// The run the page has started, if any.
struct Page {
  std::unique_ptr<zavik::WebSession> session;
  std::string text;  // the last text handed to the page (kept until the next call)
};

Page& ThePage() {
  static Page page;  // the module's one page; its state changes only through these calls
  return page;
}

zavik::WebSession* Session() { return ThePage().session.get(); }

const char* Hand(std::string text) {
  ThePage().text = std::move(text);
  return ThePage().text.c_str();
}

}  // namespace

extern "C" {

// Starts `image` (a path in the page's file system). Returns "" or why it could not start.
EMSCRIPTEN_KEEPALIVE const char* zavik_start(const char* image, const char* recordPath, int virtualTime,
                                             double clockSeconds) {
  ThePage().session.reset();
  zavik::WebRunOptions o;
  o.image = image;
  o.recordPath = recordPath;
  o.virtualTime = virtualTime != 0;
  o.clockSeconds = clockSeconds;
  auto session = std::make_unique<zavik::WebSession>(o);
  std::string error;
  // The session is the page's before it starts: a box at start-up already finds it.
  ThePage().session = std::move(session);
  if (!Session()->Start(error)) {
    ThePage().session.reset();
    return Hand(error);
  }
  return Hand("");
}

EMSCRIPTEN_KEEPALIVE void zavik_frame(double pageMs) {
  if (Session()) Session()->Frame(pageMs);
}

EMSCRIPTEN_KEEPALIVE void zavik_step(int ticks) {
  if (Session()) Session()->Step(ticks);
}

EMSCRIPTEN_KEEPALIVE long zavik_ticks() { return Session() ? Session()->Ticks() : 0; }

EMSCRIPTEN_KEEPALIVE int zavik_ended() { return !Session() || Session()->Sys().Ended() ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE int zavik_busy() { return Session() && Session()->Sys().Busy() ? 1 : 0; }

// The console: the toggles as a bit mask (bit i: Check1(i)).
EMSCRIPTEN_KEEPALIVE int zavik_toggles() {
  if (!Session()) return 0;
  int mask = 0;
  for (int i = 0; i < zavik::ToggleCount; ++i)
    if (Session()->Sys().con.Check1[i]) mask |= 1 << i;
  return mask;
}

EMSCRIPTEN_KEEPALIVE const char* zavik_caption() { return Hand(Session() ? Session()->Sys().con.Caption : ""); }

EMSCRIPTEN_KEEPALIVE double zavik_log_lines() {
  return Session() ? static_cast<double>(Session()->Sys().con.Log.LineCount()) : 0;
}

// The newest `count` lines of the log, newest first, one a line.
EMSCRIPTEN_KEEPALIVE const char* zavik_log_text(int count) {
  if (!Session()) return Hand("");
  const zavik::Log& log = Session()->Sys().con.Log;
  std::string out;
  for (size_t row = 0; row < log.LineCount() && row < static_cast<size_t>(count); ++row) {
    out += log.Line(row);
    out += '\n';
  }
  return Hand(out);
}

// Saves the run into `path`; "" or why it could not.
EMSCRIPTEN_KEEPALIVE const char* zavik_save_state(const char* path) {
  if (!Session() || Session()->Sys().Ended()) return Hand("no program is running");
  const std::vector<uint8_t> bytes = Session()->SaveStateBytes();
  if (bytes.empty()) return Hand("the player is busy");
  // Written straight into the page's own memory file system, which the page reads at once.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return Hand(out ? "" : std::string("cannot write ") + path);
}

// Loads the state in `path` into the run; "" (and the notes, one a line after a "+") or why
// it could not.
EMSCRIPTEN_KEEPALIVE const char* zavik_load_state(const char* path) {
  if (!Session() || Session()->Sys().Ended()) return Hand("no program is running");
  std::vector<uint8_t> bytes;
  std::string error;
  if (!zavik::ReadStateFile(path, zavik::MaxStateFileLength(Session()->Sys().cpu.DataMemory.size), bytes, error))
    return Hand(error);
  std::vector<std::string> notes;
  if (!Session()->LoadStateBytes(bytes, error, notes)) return Hand(error);
  std::string out;
  for (const std::string& note : notes) out += "+" + note + "\n";
  return Hand(out);
}

// Ends the run in order (as closing the console does); a recording is closed with it.
EMSCRIPTEN_KEEPALIVE void zavik_close() {
  if (!Session()) return;
  Session()->Close();
  ThePage().session.reset();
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
