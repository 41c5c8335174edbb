#include "host/headless/replay.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <map>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <istream>
#include <streambuf>

#include "host/headless/runner.h"
#include "host/headless/runner_gdb.h"
#include "host/headless/runner_signals.h"
#include "host/headless/runner_ticks.h"
#include "session/input.h"
#include "services/regularfile.h"
#include "session/player.h"
#include "session/snapshot.h"
#include "shell/shell.h"

namespace zavik {

void ReplayHost::Diverged() {
  if (diverged_ < 0) diverged_ = tick_;
}

void ReplayHost::ApplyAt(long tick, int yield) {
  while (player_ && next_ < rec_.inputs.size() && rec_.inputs[next_].tick == tick &&
         rec_.inputs[next_].yield == yield) {
    const InputEvent e = rec_.inputs[next_++].event;
    ApplyInput(*player_, e);
  }
}

void ReplayHost::ApplyBetween(long tick) {
  tick_ = tick;
  inTick_ = false;
  ApplyAt(tick, 0);
}

void ReplayHost::BeginTick(long tick) {
  tick_ = tick;
  yield_ = 0;
  inTick_ = true;
}

void ReplayHost::EndTick() {
  inTick_ = false;
  // An input recorded at a yield of this tick that the run did not reach.
  if (next_ < rec_.inputs.size() && rec_.inputs[next_].tick == tick_ && rec_.inputs[next_].yield > 0) Diverged();
}

void ReplayHost::Yielding() {
  if (!inTick_) return;
  ++yield_;
  ApplyAt(tick_, yield_);
}

void ReplayHost::ProcessEvents() {
  HeadlessHost::ProcessEvents();
  Yielding();
}

bool ReplayHost::MessageBox(const std::string& text, BoxIcon icon, BoxButtons buttons) {
  Yielding();
  HeadlessHost::MessageBox(text, icon, buttons);
  if (rec_.boxes.empty()) {
    Diverged();
    return false;
  }
  const bool answer = rec_.boxes.front();
  rec_.boxes.pop_front();
  return answer;
}

std::optional<std::string> ReplayHost::ChooseFile(const std::string&, const std::string&, std::string& error) {
  Yielding();
  if (rec_.chooses.empty()) {
    Diverged();
    return std::nullopt;
  }
  ChooseResult c = rec_.chooses.front();
  rec_.chooses.pop_front();
  error = c.error;
  return c.path;
}

ScreenSize ReplayHost::Screen() {
  if (rec_.screens.empty()) {
    Diverged();
    return screen;
  }
  const ScreenSize s = rec_.screens.front();
  rec_.screens.pop_front();
  return s;
}

double ReplayHost::TimeOfDay() {
  if (rec_.times.empty()) {
    Diverged();
    return lastTime_;
  }
  lastTime_ = rec_.times.front();
  rec_.times.pop_front();
  return lastTime_;
}

bool ReplayHost::StartProcess(const std::string& program, const std::vector<std::string>& args, std::string& error) {
  if (rec_.processes.empty()) {
    Diverged();
    return false;
  }
  auto [started, why] = rec_.processes.front();
  rec_.processes.pop_front();
  // The recorded session's program (dekomp) ran then; it runs again, so that its output is
  // there for the replay.
  if (started) HeadlessHost::StartProcess(program, args, error);
  error = why;
  return started;
}

int ReplayHost::OpenDocument(const std::string& path, const std::string& workingFolder) {
  HeadlessHost::OpenDocument(path, workingFolder);
  if (rec_.opens.empty()) {
    Diverged();
    return 0;
  }
  const int result = rec_.opens.front();
  rec_.opens.pop_front();
  return result;
}

bool ReplayHost::ConsoleVisible() const {
  std::deque<bool>& consoles = rec_.consoles;
  if (consoles.empty()) return HeadlessHost::ConsoleVisible();
  const bool visible = consoles.front();
  consoles.pop_front();
  return visible;
}

ReplayCursor ReplayHost::Cursor() const {
  // What is left of each list: a replay only takes from their fronts.
  return {.next = next_,
          .times = rec_.times.size(),
          .screens = rec_.screens.size(),
          .boxes = rec_.boxes.size(),
          .chooses = rec_.chooses.size(),
          .opens = rec_.opens.size(),
          .processes = rec_.processes.size(),
          .consoles = rec_.consoles.size(),
          .diverged = diverged_,
          .lastTime = lastTime_};
}

namespace {

template <class T>
void TakeTail(std::deque<T>& into, const std::deque<T>& from, size_t count) {
  into.assign(from.end() - static_cast<std::ptrdiff_t>(std::min(count, from.size())), from.end());
}

}  // namespace

void ReplayHost::Restore(const ReplayCursor& c, const Recording& original) {
  next_ = c.next;
  TakeTail(rec_.times, original.times, c.times);
  TakeTail(rec_.screens, original.screens, c.screens);
  TakeTail(rec_.boxes, original.boxes, c.boxes);
  TakeTail(rec_.chooses, original.chooses, c.chooses);
  TakeTail(rec_.opens, original.opens, c.opens);
  TakeTail(rec_.processes, original.processes, c.processes);
  TakeTail(rec_.consoles, original.consoles, c.consoles);
  diverged_ = c.diverged;
  lastTime_ = c.lastTime;
  inTick_ = false;
}

namespace {

// The recording's ticks one at a time, for a run under gdb: each checked against the
// recorded check, a difference noted once (a stop in the middle of a tick makes the run
// its own from there). It can go back to any tick it has run.
class ReplayTicks final : public TickSource {
 public:
  ReplayTicks(System& p, ReplayHost& host, Recording& rec) : p_(p), host_(host), rec_(rec), original_(rec) {}
  bool Prepare() override {
    cursors_[ticks_] = {host_.Cursor(), check_};
    host_.ApplyBetween(ticks_);
    return !p_.Ended();
  }
  void Run() override {
    ++ticks_;
    host_.BeginTick(ticks_);
    ApplyInput(p_, {.kind = InputKind::Tick});
    host_.EndTick();
    check_ = RollCheck(check_, p_);
    const auto want = rec_.checks.find(ticks_);
    if (!noted_ && want != rec_.checks.end() &&
        (want->second.instructions != p_.cpu.InstrCount || want->second.hash != check_)) {
      noted_ = true;
      std::cerr << "zavik-run: after tick " << ticks_ << " the run is not the recorded one\n";
    }
  }
  long Ticks() const override { return ticks_; }
  HostClock Clock() const override { return {host_.virtualSeconds, 0}; }
  bool CanGoBack() const override { return true; }
  bool Exhausted() const override { return rec_.checks.count(ticks_ + 1) == 0; }
  void GoTo(long ticks, const HostClock&) override {
    const auto at = cursors_.find(ticks);
    if (at == cursors_.end()) return;
    host_.Restore(at->second.host, original_);
    check_ = at->second.check;
    ticks_ = ticks;
  }

 private:
  struct Saved {
    ReplayCursor host;
    uint64_t check = 0;
  };
  System& p_;
  ReplayHost& host_;
  Recording& rec_;
  const Recording original_;
  std::map<long, Saved> cursors_;
  long ticks_ = 0;
  uint64_t check_ = 0;
  bool noted_ = false;
};

// A regular file's descriptor as a stream, read a buffer at a time.
class FdStreamBuf : public std::streambuf {
 public:
  explicit FdStreamBuf(int fd) : fd_(fd) {}
  bool Failed() const { return failed_; }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    ssize_t n = 0;
    do n = ::read(fd_, buffer_.data(), buffer_.size());
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
      failed_ = n < 0;
      return traits_type::eof();
    }
    setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
    return traits_type::to_int_type(*gptr());
  }

 private:
  int fd_;
  bool failed_ = false;
  std::array<char, 1 << 16> buffer_{};
};

// Read as any file from outside: a regular file only, never blocking on a FIFO; then line
// by line, each line bounded, so that the file's length never decides what is allocated.
bool ReadRecordingFile(const std::string& path, Recording& rec, std::string& error) {
  const RegularFile file = OpenRegularFile(path, O_RDONLY);
  if (!file) {
    error = "cannot read " + path + ": " + file.why;
    return false;
  }
  FdStreamBuf buffer(file.fd.get());
  std::istream in(&buffer);
  if (!ParseRecording(in, rec, error)) return false;
  if (buffer.Failed()) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// The shell runs the image named on the command line only for a program whose name holds
// "zavik"; under any other name it runs the image of that name in the program's folder.
bool RunsItsCommandLine(const std::string& program) {
  std::string name = std::filesystem::path(program).stem().string();
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name.find("zavik") != std::string::npos;
}

int Unusable(const std::string& why) {
  std::cerr << "zavik-run: " << why << "\n";
  return ExitBadUsage;
}

int Diverged(long tick) {
  std::cout << "replay: diverged at tick " << tick << std::endl;
  return ExitReplayDiverged;
}

// The run was the recorded one as far as the recording goes, and it was cut off there.
int CutAfter(long tick, bool inLine) {
  std::cerr << "zavik-run: the recording was cut off after tick " << tick << (inLine ? ", inside a line" : "")
            << " (its recorder did not close it): the ticks up to there are the recorded ones, the end was not"
               " compared\n";
  std::cout << "replay: cut after tick " << tick << std::endl;
  return ExitReplayCut;
}

}  // namespace

int RunReplay(const RunOptions& o) {
  Recording rec;
  std::string error;
  if (!ReadRecordingFile(o.replayFile, rec, error)) {
    std::cerr << "zavik-run: " << error << "\n";
    return ExitBadUsage;
  }
  // A recording cut off replays up to its last whole tick.
  const bool cut = rec.Cut();
  // A cut recording that names its image still has that to compare; one without an image
  // line, a tick or an end has nothing.
  if (rec.checks.empty() && !rec.ended && (!cut || rec.image.empty()))
    return Unusable("the recording holds no tick and no end: nothing to compare");
  for (const std::string& note : rec.notes)
    std::cerr << "zavik-run: the recorded session did what a replay cannot repeat (" << note << ")\n";
  // An image given here is the one that runs: under a recorded program that would pick an
  // image of its own name, it runs under this program's name.
  std::string program = rec.program.empty() ? o.programPath : rec.program;
  if (!o.image.empty() && !RunsItsCommandLine(program)) {
    std::cerr << "zavik-run: the recorded program " << program << " runs an image of its own name; " << o.image
              << " runs under " << o.programPath << "\n";
    program = o.programPath;
  }
  ReplayHost host(rec);
  Player p(host, program, o.image.empty() ? rec.commandLine : o.image);
  host.Attach(p);
  p.Start();
  if (!p.Ended()) {
    // The recording names its image by its digest; the image run must be that one.
    std::string why;
    if (rec.image.empty()) why = "the recording does not name its image";
    else if (const std::string digest = DigestHex(ImageDigest(p)); digest != rec.image)
      why = "the recording is of another image (" + rec.image + ", not " + digest + " of " + p.sh.ImagePath + ")";
    else if (rec.profile != ProfileName(p.cpu.profile))
      why = "the recording is of a " + rec.profile + " image, not " + ProfileName(p.cpu.profile);
    if (!why.empty()) {
      ShutdownCleanup(p);
      return Unusable(why);
    }
  }
  if (o.gdbPort >= 0 && !p.Ended()) {
    ReplayTicks ticks(p, host, rec);
    StopSignals signals;
    bool killed = false;
    const int status = RunGdbSession(p, ticks, o, signals, killed);
    const int end = p.Ended() ? (p.ExitStatus() == 0 ? ExitOrderly : ExitEndedAtOnce) : ExitBreakpoint;
    if (!p.Ended()) ShutdownCleanup(p);
    return status != ExitOrderly ? status : end;
  }
  long tick = 0;
  uint64_t check = 0;
  // Only a whole recording of a session whose program ended is replayed past its last tick,
  // to the end; a cut one ends with its last whole tick: what came after it may be only
  // half written.
  const bool toTheEnd = rec.ended && !cut;
  for (;;) {
    if (!toTheEnd && tick == rec.ticks) break;
    host.ApplyBetween(tick);
    if (host.DivergedAt() >= 0) return Diverged(host.DivergedAt());
    if (p.Ended() || rec.checks.count(tick + 1) == 0) break;
    ++tick;
    host.BeginTick(tick);
    p.Timer1();
    host.EndTick();
    check = RollCheck(check, p);
    const TickCheck& want = rec.checks[tick];
    if (host.DivergedAt() >= 0) {
      std::cerr << "zavik-run: the run asked the host for more than the recording holds\n";
      return Diverged(host.DivergedAt());
    }
    if (want.instructions != p.cpu.InstrCount || want.hash != check) {
      std::cerr << "zavik-run: after tick " << tick << " the recorded run had run " << want.instructions
                << " instructions, this one " << p.cpu.InstrCount
                << (want.hash != check ? "; the registers differ" : "") << "\n";
      return Diverged(tick);
    }
  }
  const EndDigests got = DigestsOf(p);
  const bool same = !toTheEnd || (p.Ended() && p.ExitStatus() == rec.endStatus && got.data == rec.digests.data &&
                                  got.windows == rec.digests.windows &&
                                  (rec.digests.x87.empty() || got.x87 == rec.digests.x87));
  if (!p.Ended()) ShutdownCleanup(p);
  if (rec.checks.count(tick + 1) != 0) {
    std::cerr << "zavik-run: the program ended after tick " << tick << "; the recorded run went on\n";
    return Diverged(tick + 1);
  }
  if (!same) {
    std::cerr << "zavik-run: the end of the run differs from the recorded end\n";
    return Diverged(tick);
  }
  if (cut) return CutAfter(tick, rec.cutInLine);
  if (!rec.ended)
    std::cerr << "zavik-run: the recording stops after tick " << tick
              << " without the program's end; the end digests were not compared\n";
  std::cout << "replay: identical" << std::endl;
  return ExitOrderly;
}

}  // namespace zavik
