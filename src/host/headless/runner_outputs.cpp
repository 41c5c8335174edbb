#include "host/headless/runner_outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <utility>

#include "console/console.h"
#include "console/system.h"
#include "core/archive_fields.h"
#include "core/cpu.h"
#include "core/fpu/describe.h"
#include "core/machine.h"
#include "display/state.h"
#include "host/qt/surface_image.h"
#include "session/snapshot.h"

namespace zavik {

namespace {

std::string CannotWrite(const std::string& path, const std::string& why) { return "cannot write " + path + ": " + why; }

std::string OpenFailure(int error) {
  // A FIFO opened without blocking has no reader yet, or a device has no hardware.
  if (error == ENXIO) return "nothing reads from it";
  return std::strerror(error);
}

// Writes all of `bytes` at the descriptor's position, through short writes.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The screenshots' folder, made when it is missing; "" or what is wrong.
std::string PrepareFolder(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return CannotWrite(dir, ec.message());
  if (!std::filesystem::is_directory(dir, ec)) return CannotWrite(dir, "not a folder");
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return CannotWrite(dir, std::strerror(errno));
  return "";
}

// A file written whole under a fresh name beside it and then renamed over it (the saved
// state): its folder must take new files, and the name must not be a folder; "" or what
// is wrong.
std::string CheckReplaceable(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return CannotWrite(path, std::strerror(EISDIR));
  std::string folder = std::filesystem::path(path).parent_path().string();
  if (folder.empty()) folder = ".";
  if (!std::filesystem::is_directory(folder, ec)) return CannotWrite(path, "no folder " + folder);
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return CannotWrite(path, std::strerror(errno));
  return "";
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace

std::string OutputFile::Open(const std::string& path) {
  path_ = path;
  fd_ = UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666));
  if (!fd_) return CannotWrite(path, OpenFailure(errno));
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) return CannotWrite(path, std::strerror(errno));
  regular_ = S_ISREG(st.st_mode);
  const int status = ::fcntl(fd_.get(), F_GETFL);
  if (status < 0 || ::fcntl(fd_.get(), F_SETFL, status & ~O_NONBLOCK) != 0) return CannotWrite(path, std::strerror(errno));
  // A device or a pipe: an empty write finds one that refuses every write (a full disk
  // device) and writes nothing to the others.
  if (!regular_ && ::write(fd_.get(), "", 0) < 0) return CannotWrite(path, std::strerror(errno));
  return "";
}

std::string OutputFile::Write(const std::string& bytes) const {
  if (regular_ && ::ftruncate(fd_.get(), 0) != 0) return CannotWrite(path_, std::strerror(errno));
  if (regular_ && ::lseek(fd_.get(), 0, SEEK_SET) < 0) return CannotWrite(path_, std::strerror(errno));
  if (!WriteAll(fd_.get(), bytes)) return CannotWrite(path_, std::strerror(errno));
  return "";
}

Parsed<Outputs> Outputs::Open(const RunOptions& o) {
  Outputs outputs;
  const std::pair<OutputFile*, const std::string*> files[] = {
      {&outputs.log_, &o.logFile}, {&outputs.state_, &o.stateFile}, {&outputs.memory_, &o.memoryFile},
      {&outputs.debugOutput_, &o.outputFile}};
  for (const auto& [file, path] : files) {
    if (path->empty()) continue;
    if (std::string error = file->Open(*path); !error.empty()) return Parsed<Outputs>::Fail(error);
  }
  if (!o.saveStateFile.empty()) {
    if (std::string error = CheckReplaceable(o.saveStateFile); !error.empty()) return Parsed<Outputs>::Fail(error);
  }
  if (!o.screenshotDir.empty()) {
    if (std::string error = PrepareFolder(o.screenshotDir); !error.empty()) return Parsed<Outputs>::Fail(error);
    outputs.screenshotDir_ = o.screenshotDir;
  }
  return outputs;
}

bool Outputs::WriteDebugOutput(const std::string& bytes) const {
  if (!debugOutput_.IsOpen()) return true;
  const std::string error = debugOutput_.Write(bytes);
  if (error.empty()) return true;
  std::cerr << "zavik-run: " << error << "\n";
  return false;
}

bool Outputs::Write(const System& p, long ticks, const std::string& end) const {
  bool ok = true;
  auto report = [&ok](const std::string& error) {
    if (error.empty()) return;
    std::cerr << "zavik-run: " << error << "\n";
    ok = false;
  };
  if (log_.IsOpen()) report(log_.Write(p.con.Log.Text()));
  if (state_.IsOpen()) report(state_.Write(StateJson(p, ticks, end)));
  if (memory_.IsOpen()) {
    const GuestMemory& d = p.cpu.DataMemory;
    report(memory_.Write(std::string(reinterpret_cast<const char*>(d.data()), d.size)));
  }
  if (!screenshotDir_.empty()) {
    for (int i = 0; i < WindowSlots; ++i) {
      const WindowSlot& w = p.disp.WindowTable[i];
      if (w.hwnd == 0 || !w.form) continue;
      const std::string path = screenshotDir_ + "/window" + std::to_string(i) + ".png";
      if (!SaveSurfacePng(w.form->Scr(), path)) report(CannotWrite(path, "the PNG was not saved"));
    }
  }
  return ok;
}

namespace {

// A profile image's x87 unit: the words, TOP, and ST(0) to ST(7) with their raw bits in
// hexadecimal, their values and tags.
std::string X87Json(const fpu::FpuState& f) {
  std::ostringstream o;
  o << "  \"x87\": {\"control\": " << f.control << ", \"status\": " << f.status << ", \"tags\": " << f.tags
    << ", \"top\": " << f.Top() << ", \"st\": [";
  for (int i = 0; i < 8; ++i)
    o << (i ? ", " : "") << "{\"hex\": " << JsonString(fpu::RawHex(f.St(i))) << ", \"value\": " << JsonString(fpu::ValueText(f.St(i)))
      << ", \"tag\": " << JsonString(fpu::TagName(f.TagOf(f.Physical(i)))) << "}";
  o << "]},\n";
  return o.str();
}

}  // namespace

std::string StateJson(const System& p, long ticks, const std::string& end) {
  // The fields come from the state as a save would write it: the machine, the console and
  // each open window.
  FieldArchive state({"MACH", "CONS", "WIND"});
  WriteState(state, p, {}, {.withLog = false, .checkModuleFiles = false});
  const FieldRecord none;
  const FieldRecord* found = state.First("MACH");
  const FieldRecord& machine = found ? *found : none;
  found = state.First("CONS");
  const FieldRecord& console = found ? *found : none;

  std::ostringstream o;
  o << "{\n";
  for (const char* r : Reg32Names) o << "  \"" << r << "\": " << static_cast<uint32_t>(machine.Number(r)) << ",\n";
  o << "  \"eip\": " << machine.Number("eip") << ",\n  \"eflags\": " << machine.Number("eflags") << ",\n";
  for (const char* s : SegmentNames) o << "  \"" << s << "\": " << machine.Number(s) << ",\n";
  o << "  \"instr_count\": " << machine.Number("instr_count") << ",\n";
  // The 64-bit total and the tick budget: a profile image's state has them always; a legacy
  // image's only where they tell something new (a total past the signed 32-bit count, a
  // budget other than 5000), so that it is otherwise as it always was.
  const bool legacy = p.cpu.profile == Profile::Legacy;
  if (!legacy || p.cpu.InstrTotal != static_cast<uint64_t>(int64_t{p.cpu.InstrCount}))
    o << "  \"instr_total\": " << p.cpu.InstrTotal << ",\n";
  if (!legacy || p.cpu.TickBudget != DefaultTickBudget) o << "  \"tick_budget\": " << p.cpu.TickBudget << ",\n";
  // Only a profile image's state names its profile: a legacy image's is as it always was.
  if (p.cpu.profile != Profile::Legacy) o << "  \"profile\": " << JsonString(ProfileName(p.cpu.profile)) << ",\n";
  o << "  \"ticks\": " << ticks << ",\n";
  o << "  \"end\": " << JsonString(end) << ",\n";
  o << "  \"caption\": " << JsonString(console.TextOf("caption")) << ",\n";
  o << "  \"windows\": [";
  bool first = true;
  for (const FieldRecord& w : state.Records()) {
    if (w.tag != "WIND") continue;
    // The size a window shows is its client size.
    o << (first ? "\n" : ",\n") << "    {\"slot\": " << w.Number("slot") << ", \"caption\": " << JsonString(w.TextOf("caption"))
      << ", \"width\": " << w.Number("client_width") << ", \"height\": " << w.Number("client_height")
      << ", \"visible\": " << (w.Number("visible") ? "true" : "false") << "}";
    first = false;
  }
  o << (first ? "],\n" : "\n  ],\n");
  if (p.cpu.profile != Profile::Legacy) o << X87Json(p.cpu.Fpu);
  o << "  \"toggles\": {";
  for (int i = 0; i < ToggleCount; ++i)
    o << (i ? ", " : "") << JsonString(ToggleCaptions[i]) << ": " << (console.Number(ToggleCaptions[i]) ? "true" : "false");
  o << "}\n}\n";
  return o.str();
}

}  // namespace zavik
