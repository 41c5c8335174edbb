/*
 * Writes a run down as lines of text and reads such text back. RecordingHost stands between the
 * player and the real host, passing calls on and writing down the answers, and as the input
 * watcher it also writes the events that arrive. Most lines start with the tick and the yield
 * inside it, which fix their place in the run. Ticks get no line when they start; each is closed
 * by a check line with a hash that builds on the ticks before. ParseRecording sorts the lines by
 * verb into the lists of a Recording, keeping their order within each list.
 */
#include "session/record.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "console/system.h"
#include "core/archive_bytes.h"
#include "core/cpu.h"
#include "session/snapshot.h"
#include "shell/state.h"

namespace zavik {

namespace {

// Tested only when a line is written, so the last lines before a quiet stretch can wait in the
// buffer for longer than this.
constexpr auto FlushEvery = std::chrono::seconds(1);

std::string Exact(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%a", v);
  return buf;
}

// One FNV-1a round per byte, lowest byte first, so the result does not depend on the machine's
// byte order: 0x11223344 goes in as 44, 33, 22, 11.
uint64_t Fnv(uint64_t h, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    h ^= (v >> (8 * i)) & 0xFF;
    h *= 0x100000001B3ULL;
  }
  return h;
}

// Padded to sixteen digits, because ParseRecording refuses a check whose hash has any other
// length.
std::string Hex64(uint64_t v) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// A window's digest: SHA-256 of its surface as a state holds it (the size, then every
// pixel's colour).
std::string SurfaceDigest(Surface& s) {
  ArchiveWriter saved;
  SerializeSurface(saved, s);
  return DigestHex(Sha256Of(saved.Output().data(), saved.Output().size()));
}

}  // namespace

// Takes the hash of the tick before and mixes in the registers, so a run that departs in one tick
// shows it in the checks that follow too. The order of the values is part of the result: changing
// it would make existing recordings mismatch. Memory is not included, so a difference there shows
// only once it reaches a register.
uint64_t RollCheck(uint64_t h, const System& p) {
  // Zero stands for no check so far and is replaced by FNV's usual starting value.
  if (h == 0) h = 0xCBF29CE484222325ULL;
  for (int32_t r : p.cpu.Regs) h = Fnv(h, static_cast<uint32_t>(r));
  for (int32_t s : p.cpu.SegRegs) h = Fnv(h, static_cast<uint32_t>(s));
  h = Fnv(h, p.cpu.EIP);
  h = Fnv(h, p.cpu.EFLAGS);
  return h;
}

EndDigests DigestsOf(const System& p) {
  EndDigests d;
  d.data = DigestHex(Sha256Of(p.cpu.DataMemory.data(), p.cpu.DataMemory.size));
  for (int i = 0; i < WindowSlots; ++i) {
    const WindowSlot& w = p.disp.WindowTable[i];
    // A slot without a window or a form gets no entry, and so no digest line.
    if (w.hwnd != 0 && w.form) d.windows[i] = SurfaceDigest(w.form->Scr());
  }
  return d;
}

// Makes one word of the text, since the parser splits lines at blanks: "a b%" becomes "a%20b%25".
// Bytes from 0x80 up pass unchanged. An empty string gives an empty word.
std::string EscapeWord(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x21 || c == 0x7F || c == '%') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Undoes EscapeWord. A percent sign without two hexadecimal digits after it is kept as it stands,
// so "%2" stays "%2".
std::string UnescapeWord(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// ---- writing -----------------------------------------------------------------------------

RecordingHost::RecordingHost(Host& inner, const std::string& path)
    : inner_(inner), path_(path), out_(path, std::ios::binary | std::ios::trunc),
      lastFlush_(std::chrono::steady_clock::now()) {
  if (out_) out_ << RecordingMagic << " " << RecordingVersion << "\n";
}

RecordingHost::~RecordingHost() {
  // The closing line belongs to no yield, even if the recording goes away in the middle of a tick.
  inTick_ = false;
  Line("closed");
  if (out_) out_.flush();
}

void RecordingHost::Line(const std::string& words) const {
  // If the file could not be opened nothing is written, but the calls still reach the inner host
  // and the run goes on.
  if (!out_) return;
  // The first box answered in tick 12 gives "12 1 box 1"; outside a tick the yield is written as
  // 0.
  out_ << tick_ << " " << (inTick_ ? yield_ : 0) << " " << words << "\n";
  const auto now = std::chrono::steady_clock::now();
  if (now - lastFlush_ >= FlushEvery) {
    out_.flush();
    lastFlush_ = now;
  }
}

// Until this is called player_ is null, and no image, check or digest lines are written.
void RecordingHost::Attach(System& player) {
  player_ = &player;
  player.inputWatcher = this;
  if (!out_) return;
  out_ << "program " << EscapeWord(player.sh.ProgramPath) << "\n";
  out_ << "command-line " << EscapeWord(player.sh.CommandLine) << "\n";
  out_.flush();
}

void RecordingHost::Note(const std::string& words) {
  Line("note " + words);
  out_.flush();
}

// Numbers the points in a tick at which the host can hand in other events. It is called before the
// inner host's call, so that events arriving during that call carry the new number.
void RecordingHost::Yielding() {
  if (inTick_) ++yield_;
}

bool RecordingHost::MessageBox(const std::string& text, BoxIcon icon, BoxButtons buttons) {
  Yielding();
  const bool answer = inner_.MessageBox(text, icon, buttons);
  // Written after the answer, so the events that came while the box was open stand before it.
  Line(std::string("box ") + (answer ? "1" : "0"));
  return answer;
}

std::optional<std::string> RecordingHost::ChooseFile(const std::string& title, const std::string& filter,
                                                     std::string& error) {
  Yielding();
  std::optional<std::string> chosen = inner_.ChooseFile(title, filter, error);
  if (chosen) Line("choose ok " + EscapeWord(*chosen));
  else if (!error.empty()) Line("choose error " + EscapeWord(error));
  else Line("choose cancel");
  return chosen;
}

ScreenSize RecordingHost::Screen() {
  const ScreenSize s = inner_.Screen();
  Line("screen " + std::to_string(s.width) + " " + std::to_string(s.height));
  return s;
}

void RecordingHost::ProcessEvents() {
  Yielding();
  inner_.ProcessEvents();
}

double RecordingHost::TimeOfDay() {
  const double t = inner_.TimeOfDay();
  Line("time " + Exact(t));
  return t;
}

bool RecordingHost::StartProcess(const std::string& program, const std::vector<std::string>& args,
                                 std::string& error) {
  const bool started = inner_.StartProcess(program, args, error);
  // With no error text the line ends after the flag, and the parser reads an empty reason.
  Line(std::string("process ") + (started ? "1 " : "0 ") + EscapeWord(error));
  return started;
}

int RecordingHost::OpenDocument(const std::string& path, const std::string& workingFolder) {
  const int result = inner_.OpenDocument(path, workingFolder);
  Line("open " + std::to_string(result));
  return result;
}

bool RecordingHost::ConsoleVisible() const {
  const bool visible = inner_.ConsoleVisible();
  Line(std::string("console ") + (visible ? "1" : "0"));
  return visible;
}

void RecordingHost::InputArrives(const InputEvent& e) {
  // The first input comes after the start-up: the image is loaded by then.
  if (!imageWritten_ && player_) {
    imageWritten_ = true;
    Line("image " + DigestHex(ImageDigest(*player_)));
    // Only a profile image's recording names its profile: a legacy one is as it always was.
    if (player_->cpu.profile != Profile::Legacy) Line(std::string("profile ") + ProfileName(player_->cpu.profile));
  }
  if (e.kind == InputKind::Tick) {
    // Counted before the tick runs, so lines written during it carry its own number, and input
    // that comes after it still carries that number until the next tick.
    ++tick_;
    yield_ = 0;
    inTick_ = true;
  } else {
    Line(InputWords(e));
  }
}

void RecordingHost::InputHandled(const InputEvent& e) {
  if (e.kind == InputKind::Tick && player_) {
    // Cleared before the check is written, so the check line has yield 0.
    inTick_ = false;
    check_ = RollCheck(check_, *player_);
    Line("check " + std::to_string(player_->cpu.InstrCount) + " " + Hex64(check_));
  }
}

void RecordingHost::ProgramEnded(int status, const std::string& reason) {
  if (!ended_ && player_) {
    ended_ = true;
    // The end can come in the middle of a tick; the end and digest lines are written with yield 0
    // all the same.
    inTick_ = false;
    Line("end " + std::to_string(status));
    const EndDigests d = DigestsOf(*player_);
    Line("digest data " + d.data);
    for (const auto& [slot, digest] : d.windows) Line("digest window " + std::to_string(slot) + " " + digest);
    out_.flush();
  }
  // Told last, so the end and its digests are already flushed whatever the inner host does on
  // hearing of it.
  inner_.ProgramEnded(status, reason);
}

// ---- reading -----------------------------------------------------------------------------

namespace {

// The next line of `in` (without its line feed) into `line`; false at the end. A line
// longer than `limit` stops the reading with `tooLong` set, before more of it is kept.
// `whole` tells whether the line ended with its line feed (not with the end of the file).
bool NextLine(std::istream& in, std::string& line, size_t limit, bool& tooLong, bool& whole) {
  line.clear();
  whole = false;
  std::streambuf* const from = in.rdbuf();
  bool any = false;
  for (;;) {
    const int c = from ? from->sbumpc() : std::char_traits<char>::eof();
    // At the end of the input a last piece without a line feed is still returned, with whole left
    // false; only if nothing was read is the result false.
    if (c == std::char_traits<char>::eof()) return any;
    any = true;
    if (c == '\n') {
      whole = true;
      return true;
    }
    // Tested before the byte is kept: a line of exactly limit bytes passes if its line feed comes
    // next.
    if (line.size() == limit) {
      tooLong = true;
      return false;
    }
    line.push_back(static_cast<char>(c));
  }
}

// A time-of-day answer: a whole number in C's hexadecimal (or decimal) floating point, in
// seconds since midnight.
bool ParseTime(const std::string& word, double& t) {
  if (word.empty()) return false;
  char* end = nullptr;
  t = std::strtod(word.c_str(), &end);
  return end == word.c_str() + word.size();
}

}  // namespace

bool ParseRecording(const std::string& text, Recording& rec, std::string& error) {
  std::istringstream in(text);
  return ParseRecording(in, rec, error);
}

// Stops at the first bad line and names its number in the error. What was read before that line
// stays in rec, so a caller must go by the result.
bool ParseRecording(std::istream& in, Recording& rec, std::string& error) {
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    error = "recording line " + std::to_string(number) + ": " + why;
    return false;
  };
  bool tooLong = false;
  bool whole = false;
  while (NextLine(in, line, MaxRecordingLine, tooLong, whole)) {
    // The file was cut inside this line: what it holds may be only the start of a value.
    if (!whole) {
      // A time of 0x1.8p+15 cut to 0x1.8p+1 would still parse, as 3 instead of 49152, so the cut
      // line is dropped. The lines before it are kept and the parse still succeeds.
      rec.cutInLine = true;
      break;
    }
    ++number;
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (number == 1) {
      int version = 0;
      if (first != RecordingMagic || !(words >> version)) return fail("not a recording");
      if (version != 1 && version != RecordingVersion)
        return fail("a recording of version " + std::to_string(version));
      rec.version = version;
      continue;
    }
    // Blank lines are skipped but counted, so the numbers in errors match the file.
    if (first.empty()) continue;
    std::string rest;
    std::getline(words >> std::ws, rest);
    if (first == "program") {
      rec.program = UnescapeWord(rest);
      continue;
    }
    if (first == "command-line") {
      rec.commandLine = UnescapeWord(rest);
      continue;
    }
    long tick = 0;
    int yield = 0;
    try {
      size_t used = 0;
      tick = std::stol(first, &used);
      // Refuses a word such as "12x", of which stol reads only the start. A word that is no
      // number, or one too large, makes stol throw and ends in the catch below.
      if (used != first.size() || tick < 0) return fail("expected a tick");
    } catch (...) {
      return fail("expected a tick");
    }
    std::istringstream tail(rest);
    std::string verb;
    if (!(tail >> yield >> verb) || yield < 0) return fail("expected a yield and a verb");
    std::string args;
    std::getline(tail >> std::ws, args);
    std::istringstream a(args);
    if (verb == "check") {
      TickCheck c;
      std::string hash;
      if (!(a >> c.instructions >> hash) || hash.size() != 16) return fail("a bad check");
      c.hash = std::strtoull(hash.c_str(), nullptr, 16);
      rec.checks[tick] = c;
      // The highest tick that has a check, so a tick that was cut off before its check does not
      // count.
      rec.ticks = std::max(rec.ticks, tick);
    } else if (verb == "time") {
      double t = 0;
      // The range test that follows is a negated condition so that NaN, which strtod accepts, is
      // refused too.
      if (!ParseTime(args, t)) return fail("a bad time");
      // Hosts give the time of day: a reading outside the day is none that a host gives.
      if (!(t >= 0 && t < SecondsPerDay))
        return fail("time " + args + " out of range (0 to " + std::to_string(static_cast<int>(SecondsPerDay)) +
                    " seconds)");
      rec.times.push_back(t);
    } else if (verb == "screen") {
      ScreenSize s;
      if (!(a >> s.width >> s.height)) return fail("a bad screen size");
      rec.screens.push_back(s);
    } else if (verb == "box") {
      rec.boxes.push_back(args == "1");
    } else if (verb == "choose") {
      ChooseResult c;
      std::string kind, value;
      a >> kind >> value;
      if (kind == "ok") c.path = UnescapeWord(value);
      else if (kind == "error") c.error = UnescapeWord(value);
      else if (kind != "cancel") return fail("a bad file choice");
      rec.chooses.push_back(c);
    } else if (verb == "open") {
      int result = 0;
      if (!(a >> result)) return fail("a bad open result");
      rec.opens.push_back(result);
    } else if (verb == "process") {
      int started = 0;
      std::string why;
      a >> started >> why;
      rec.processes.emplace_back(started != 0, UnescapeWord(why));
    } else if (verb == "console") {
      rec.consoles.push_back(args == "1");
    } else if (verb == "image") {
      rec.image = args;
    } else if (verb == "profile") {
      if (!ProfileNamed(args)) return fail("an unknown profile " + args);
      rec.profile = args;
    } else if (verb == "note") {
      rec.notes.push_back(args);
    } else if (verb == "closed") {
      rec.closed = true;
    } else if (verb == "end") {
      rec.ended = true;
      rec.endStatus = std::atoi(args.c_str());
    } else if (verb == "digest") {
      std::string what;
      a >> what;
      if (what == "data") {
        a >> rec.digests.data;
      } else if (what == "window") {
        int slot = 0;
        std::string digest;
        if (!(a >> slot >> digest)) return fail("a bad window digest");
        rec.digests.windows[slot] = digest;
      } else {
        return fail("a bad digest");
      }
    } else {
      // Whatever has no branch above must be an input event, kept with its tick and yield. A new
      // kind of line needs its own branch before this one, or it is refused as an unknown event.
      RecordedInput r{tick, yield, {}};
      if (!ParseInputWords(verb, args, r.event)) return fail("unknown event " + verb);
      rec.inputs.push_back(r);
    }
  }
  if (tooLong) {
    // NextLine gave up before the line was counted, so it is counted here for the error to name
    // the right one.
    ++number;
    return fail("longer than " + std::to_string(MaxRecordingLine) + " bytes");
  }
  // Reached for an empty input and for one cut inside its first line.
  if (number == 0) return fail("not a recording");
  return true;
}

}  // namespace zavik
