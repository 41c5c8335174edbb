#include "host/headless/runner.h"

#include <QGuiApplication>
#include <QStringEncoder>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

#include "display/input.h"
#include "host/headless/headless_host.h"
#include "player.h"
#include "services/timer.h"
#include "shell/shell.h"
#include "shell/snapshot.h"

namespace zavik {

namespace {

const char* const Usage =
    "usage: zavik-run [options] IMAGE\n"
    "  --ticks N          stop after N ticks (default 3000, 60 s of virtual time)\n"
    "  --events FILE      scripted input, one \"<tick> <verb> <args>\" a line\n"
    "  --on CAPTION       switch a console toggle on before the first tick (repeatable)\n"
    "  --answer yes|no    the answer to every Yes/No box (default no)\n"
    "  --choose PATH      what the next file dialog returns (repeatable)\n"
    "  --clock HH:MM:SS   virtual time of day at the start (default 12:00:00)\n"
    "  --log FILE         the console log at the end\n"
    "  --screenshots DIR  every open window's surface as DIR/window<slot>.png\n"
    "  --state FILE       registers, counters, windows and toggles as JSON\n"
    "  --memory FILE      DataMemory, raw\n"
    "  --realtime         pace ticks at 20 ms of wall time\n"
    "  --keep-temp        at the tick limit, end without the shutdown clean-up\n"
    "  --save-state FILE  a snapshot of the whole run at the end\n"
    "  --load-state FILE  a snapshot to go on from, loaded before the first tick\n";

bool ParseLong(const std::string& s, long& out) {
  try {
    size_t used = 0;
    long v = std::stol(s, &used, 0);
    if (used != s.size()) return false;
    out = v;
    return true;
  } catch (...) {
    return false;
  }
}

bool ParseClock(const std::string& s, double& seconds) {
  int h = 0, m = 0, sec = 0;
  char c1 = 0, c2 = 0;
  std::istringstream in(s);
  if (!(in >> h >> c1 >> m >> c2 >> sec) || c1 != ':' || c2 != ':' || !in.eof()) return false;
  if (h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59) return false;
  seconds = h * 3600.0 + m * 60.0 + sec;
  return true;
}

std::string ReadText(const std::string& path, bool& ok) {
  std::ifstream f(path, std::ios::binary);
  ok = static_cast<bool>(f);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A key by name: its Windows virtual-key number and the character it types (0: none).
struct KeySpec {
  int vk = 0;
  int ch = 0;
};

bool KeyByName(const std::string& name, KeySpec& key) {
  static const std::map<std::string, KeySpec> named = {
      {"enter", {13, 13}},   {"return", {13, 13}}, {"backspace", {8, 8}}, {"tab", {9, 9}},
      {"esc", {27, 27}},     {"escape", {27, 27}}, {"space", {0x20, 0x20}},
      {"left", {0x25, 0}},   {"up", {0x26, 0}},    {"right", {0x27, 0}},  {"down", {0x28, 0}},
      {"home", {0x24, 0}},   {"end", {0x23, 0}},   {"pageup", {0x21, 0}}, {"pagedown", {0x22, 0}},
      {"insert", {0x2D, 0}}, {"delete", {0x2E, 0}}, {"shift", {0x10, 0}}, {"ctrl", {0x11, 0}},
      {"alt", {0x12, 0}},
  };
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (auto it = named.find(lower); it != named.end()) {
    key = it->second;
    return true;
  }
  if (lower.size() >= 2 && lower[0] == 'f' && std::isdigit(static_cast<unsigned char>(lower[1]))) {
    long n = 0;
    if (ParseLong(lower.substr(1), n) && n >= 1 && n <= 24) {
      key = {0x6F + static_cast<int>(n), 0};
      return true;
    }
  }
  if (lower.size() > 2 && lower.rfind("0x", 0) == 0) {
    long vk = 0;
    if (ParseLong(lower, vk) && vk > 0 && vk < 256) {
      key = {static_cast<int>(vk), 0};
      return true;
    }
    return false;
  }
  if (name.size() == 1) {
    const unsigned char c = static_cast<unsigned char>(name[0]);
    static const std::map<char, int> oem = {
        {';', 0xBA}, {'=', 0xBB}, {',', 0xBC}, {'-', 0xBD}, {'.', 0xBE}, {'/', 0xBF},
        {'`', 0xC0}, {'[', 0xDB}, {'\\', 0xDC}, {']', 0xDD}, {'\'', 0xDE}};
    if (std::isalpha(c)) key = {std::toupper(c), c};
    else if (std::isdigit(c)) key = {c, c};
    else if (auto it = oem.find(static_cast<char>(c)); it != oem.end()) key = {it->second, c};
    else return false;
    return true;
  }
  return false;
}

// The CP932 codes of a UTF-8 text, one per character; a double-byte character as the
// negative 16-bit value of its lead and trail bytes.
std::vector<int16_t> Cp932Codes(const std::string& text) {
  std::vector<int16_t> codes;
  QStringEncoder encoder("Shift_JIS", QStringConverter::Flag::Stateless);
  const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  for (qsizetype i = 0; i < s.size(); ++i) {
    QString one = s.mid(i, s.at(i).isHighSurrogate() ? 2 : 1);
    if (one.size() == 2) ++i;
    if (one.at(0).unicode() < 0x80) {
      codes.push_back(static_cast<int16_t>(one.at(0).unicode()));
      continue;
    }
    QByteArray bytes = encoder.isValid() ? QByteArray(encoder(one)) : QByteArray("?");
    if (bytes.size() >= 2)
      codes.push_back(static_cast<int16_t>((static_cast<uint8_t>(bytes[0]) << 8) | static_cast<uint8_t>(bytes[1])));
    else if (bytes.size() == 1)
      codes.push_back(static_cast<uint8_t>(bytes[0]));
  }
  return codes;
}

bool ParseButton(const std::string& s, int& mask) {
  if (s == "left") mask = ButtonLeft;
  else if (s == "right") mask = ButtonRight;
  else if (s == "middle") mask = ButtonMiddle;
  else return false;
  return true;
}

int TargetSlot(const Player& p, int slot) {
  if (slot >= 0) return slot;
  for (int i = 0; i < WindowSlots; ++i)
    if (p.disp.WindowTable[i].hwnd != 0) return i;
  return -1;
}

void ApplyEvent(Player& p, const ScriptEvent& e) {
  if (e.verb == "toggle") {
    const int index = ToggleIndex(e.args[0]);
    p.ToggleClicked(index, !p.con.Check1[index]);
    return;
  }
  const int slot = TargetSlot(p, e.slot);
  if (slot < 0 || slot >= WindowSlots || p.disp.WindowTable[slot].hwnd == 0) {
    std::cerr << "zavik-run: event line " << e.line << ": no open window for " << e.verb << "\n";
    return;
  }
  if (e.verb == "key") {
    KeySpec key;
    KeyByName(e.args[0], key);
    p.Enter([&] { KeyDown(p, slot, key.vk); });
    if (key.ch) p.Enter([&] { KeyPress(p, slot, static_cast<int16_t>(key.ch)); });
    p.Enter([&] { KeyUp(p, slot, key.vk); });
  } else if (e.verb == "type") {
    std::string text;
    for (size_t i = 0; i < e.args.size(); ++i) text += (i ? " " : "") + e.args[i];
    for (int16_t code : Cp932Codes(text)) p.Enter([&] { KeyPress(p, slot, code); });
  } else {
    const double x = std::stod(e.args[0]);
    const double y = std::stod(e.args[1]);
    int mask = ButtonLeft;
    if (e.args.size() > 2) ParseButton(e.args[2], mask);
    if (e.verb == "down") p.Enter([&] { MouseDown(p, slot, x, y, mask); });
    else if (e.verb == "up") p.Enter([&] { MouseUp(p, slot, x, y, mask); });
    else if (e.verb == "move") p.Enter([&] { MouseMove(p, slot, x, y, 0); });
    else if (e.verb == "click") {
      p.Enter([&] { MouseDown(p, slot, x, y, mask); });
      p.Enter([&] { MouseUp(p, slot, x, y, mask); });
    }
  }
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

std::string StateJson(const Player& p, long ticks, const std::string& end) {
  static const char* const regNames[] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
  static const char* const segNames[] = {"es", "cs", "ss", "ds", "fs", "gs"};
  std::ostringstream o;
  o << "{\n";
  for (int i = 0; i < 8; ++i) o << "  \"" << regNames[i] << "\": " << static_cast<uint32_t>(p.m.Regs[i]) << ",\n";
  o << "  \"eip\": " << p.m.EIP << ",\n  \"eflags\": " << p.m.EFLAGS << ",\n";
  for (int i = 0; i < 6; ++i) o << "  \"" << segNames[i] << "\": " << p.m.SegRegs[i] << ",\n";
  o << "  \"instr_count\": " << p.m.InstrCount << ",\n";
  o << "  \"ticks\": " << ticks << ",\n";
  o << "  \"end\": " << JsonString(end) << ",\n";
  o << "  \"caption\": " << JsonString(p.con.Caption) << ",\n";
  o << "  \"windows\": [";
  bool first = true;
  for (int i = 0; i < WindowSlots; ++i) {
    const WindowSlot& w = p.disp.WindowTable[i];
    if (w.hwnd == 0 || !w.form) continue;
    o << (first ? "\n" : ",\n") << "    {\"slot\": " << i << ", \"caption\": " << JsonString(w.form->Caption())
      << ", \"width\": " << w.form->ClientWidth() << ", \"height\": " << w.form->ClientHeight()
      << ", \"visible\": " << (w.form->IsVisible() ? "true" : "false") << "}";
    first = false;
  }
  o << (first ? "],\n" : "\n  ],\n");
  o << "  \"toggles\": {";
  for (int i = 0; i < ToggleCount; ++i)
    o << (i ? ", " : "") << JsonString(ToggleCaptions[i]) << ": " << (p.con.Check1[i] ? "true" : "false");
  o << "}\n}\n";
  return o.str();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

void WriteOutputs(const RunOptions& o, const Player& p, long ticks, const std::string& end) {
  auto report = [](const std::string& path) { std::cerr << "zavik-run: cannot write " << path << "\n"; };
  if (!o.logFile.empty() && !WriteFile(o.logFile, p.con.Log.Text())) report(o.logFile);
  if (!o.stateFile.empty() && !WriteFile(o.stateFile, StateJson(p, ticks, end))) report(o.stateFile);
  if (!o.memoryFile.empty()) {
    const GuestMemory& d = p.m.DataMemory;
    if (!WriteFile(o.memoryFile, std::string(reinterpret_cast<const char*>(d.data()), d.size))) report(o.memoryFile);
  }
  if (!o.screenshotDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(o.screenshotDir, ec);
    for (int i = 0; i < WindowSlots; ++i) {
      const WindowSlot& w = p.disp.WindowTable[i];
      if (w.hwnd == 0 || !w.form) continue;
      const std::string path = o.screenshotDir + "/window" + std::to_string(i) + ".png";
      if (!w.form->Scr().Image().save(QString::fromStdString(path), "PNG")) report(path);
    }
  }
}

}  // namespace

bool ParseEvents(const std::string& text, std::vector<ScriptEvent>& events, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    ScriptEvent e;
    e.line = number;
    auto fail = [&](const std::string& why) {
      error = "events line " + std::to_string(number) + ": " + why;
      return false;
    };
    if (w.size() > 1 && w.back().size() > 1 && w.back()[0] == '@') {
      long slot = 0;
      if (!ParseLong(w.back().substr(1), slot) || slot < 0 || slot >= WindowSlots) return fail("bad window slot " + w.back());
      e.slot = static_cast<int>(slot);
      w.pop_back();
    }
    long tick = 0;
    if (w.size() < 2 || !ParseLong(w[0], tick) || tick < 0) return fail("expected \"<tick> <verb> <args>\"");
    e.tick = static_cast<int>(tick);
    e.verb = w[1];
    e.args.assign(w.begin() + 2, w.end());
    if (e.verb == "key") {
      KeySpec k;
      if (e.args.size() != 1 || !KeyByName(e.args[0], k)) return fail("unknown key");
    } else if (e.verb == "type") {
      if (e.args.empty()) return fail("type needs a text");
      // Keep the text exactly as written after the verb.
      const size_t at = line.find("type", start) + 4;
      std::string rest = line.substr(at + 1);
      if (e.slot >= 0) rest = rest.substr(0, rest.rfind('@'));
      while (!rest.empty() && rest.back() == ' ') rest.pop_back();
      e.args = {rest};
    } else if (e.verb == "down" || e.verb == "up" || e.verb == "click" || e.verb == "move") {
      const size_t most = e.verb == "move" ? 2 : 3;
      if (e.args.size() < 2 || e.args.size() > most) return fail(e.verb + " needs <x> <y>" + (most == 3 ? " [button]" : ""));
      long v = 0;
      if (!ParseLong(e.args[0], v) || !ParseLong(e.args[1], v)) return fail("bad coordinates");
      int mask = 0;
      if (e.args.size() == 3 && !ParseButton(e.args[2], mask)) return fail("unknown button " + e.args[2]);
    } else if (e.verb == "toggle") {
      if (e.args.size() != 1 || ToggleIndex(e.args[0]) < 0) return fail("unknown toggle");
    } else {
      return fail("unknown verb " + e.verb);
    }
    events.push_back(std::move(e));
  }
  std::stable_sort(events.begin(), events.end(), [](const ScriptEvent& a, const ScriptEvent& b) { return a.tick < b.tick; });
  return true;
}

std::optional<RunOptions> ParseRunOptions(const std::vector<std::string>& args, std::string& error) {
  RunOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--ticks") {
      if (!value(v)) return std::nullopt;
      if (!ParseLong(v, o.ticks) || o.ticks < 0) {
        error = "--ticks takes a whole number of 0 or more";
        return std::nullopt;
      }
    } else if (a == "--events") {
      if (!value(v)) return std::nullopt;
      bool ok = false;
      const std::string text = ReadText(v, ok);
      if (!ok) {
        error = "cannot read " + v;
        return std::nullopt;
      }
      if (!ParseEvents(text, o.events, error)) return std::nullopt;
    } else if (a == "--on") {
      if (!value(v)) return std::nullopt;
      if (ToggleIndex(v) < 0) {
        error = "unknown toggle " + v;
        return std::nullopt;
      }
      o.on.push_back(v);
    } else if (a == "--answer") {
      if (!value(v)) return std::nullopt;
      if (v != "yes" && v != "no") {
        error = "--answer takes yes or no";
        return std::nullopt;
      }
      o.answerYes = v == "yes";
    } else if (a == "--choose") {
      if (!value(v)) return std::nullopt;
      o.choose.push_back(v);
    } else if (a == "--clock") {
      if (!value(v)) return std::nullopt;
      if (!ParseClock(v, o.clockSeconds)) {
        error = "--clock takes HH:MM:SS";
        return std::nullopt;
      }
    } else if (a == "--log") {
      if (!value(o.logFile)) return std::nullopt;
    } else if (a == "--screenshots") {
      if (!value(o.screenshotDir)) return std::nullopt;
    } else if (a == "--state") {
      if (!value(o.stateFile)) return std::nullopt;
    } else if (a == "--memory") {
      if (!value(o.memoryFile)) return std::nullopt;
    } else if (a == "--save-state") {
      if (!value(o.saveStateFile)) return std::nullopt;
    } else if (a == "--load-state") {
      if (!value(o.loadStateFile)) return std::nullopt;
    } else if (a == "--realtime") {
      o.realtime = true;
    } else if (a == "--keep-temp") {
      o.keepTemp = true;
    } else if (a == "--help" || a == "-h") {
      error = "";
      return std::nullopt;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      error = "unknown option " + a;
      return std::nullopt;
    } else if (o.image.empty()) {
      o.image = a;
    } else {
      error = "one image only";
      return std::nullopt;
    }
  }
  if (o.image.empty()) {
    error = "no image given";
    return std::nullopt;
  }
  return o;
}

namespace {

// The virtual clock: 20 ms a tick, a clock refresh every 25 ms, both counted in whole
// milliseconds from the time of day the run starts at.
struct VirtualClock {
  double start = 12 * 3600.0;
  int64_t elapsedMs = 0;
  int64_t nextRefreshMs = 25;
  double Now() const { return start + static_cast<double>(elapsedMs) / 1000.0; }
  HostClock Saved() const { return {Now(), static_cast<int32_t>(nextRefreshMs - elapsedMs)}; }
  void GoOnFrom(const HostClock& c) {
    start = c.timeOfDay;
    elapsedMs = 0;
    nextRefreshMs = c.untilRefreshMs;
  }
};

// Loads the state file into the started player; false (reported) when it cannot.
bool LoadStateInto(Player& p, const std::string& path, VirtualClock& clock, HeadlessHost& host) {
  std::vector<uint8_t> bytes;
  std::string error;
  HostClock saved;
  LoadNotes notes;
  if (!ReadStateFile(path, bytes, error) || !LoadState(p, bytes.data(), bytes.size(), saved, notes, error)) {
    std::cerr << "zavik-run: cannot load the state " << path << ": " << error << "\n";
    return false;
  }
  for (const std::string& note : notes.notes) std::cerr << "zavik-run: " << note << "\n";
  clock.GoOnFrom(saved);
  host.virtualSeconds = clock.Now();
  return true;
}

void SaveStateTo(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string error;
  if (!WriteStateFile(path, bytes, error)) std::cerr << "zavik-run: cannot write the state " << error << "\n";
}

}  // namespace

int RunPlayer(const RunOptions& o) {
  HeadlessHost host;
  host.answerYes = o.answerYes;
  host.choices.assign(o.choose.begin(), o.choose.end());
  host.virtualSeconds = o.clockSeconds;
  VirtualClock clock;
  clock.start = o.clockSeconds;
  // The image always comes from the command line, whatever the program is called.
  Player p(host, o.programPath, o.image);
  p.sh.ProgramPath = o.programPath;
  p.Start();
  if (!p.Ended() && !o.loadStateFile.empty() && !LoadStateInto(p, o.loadStateFile, clock, host)) {
    ShutdownCleanup(p);
    return 2;
  }

  long ticks = 0;
  std::string end = "ticks";
  if (!p.Ended()) {
    for (const std::string& caption : o.on) p.con.Set(ToggleIndex(caption), true);
    size_t nextEvent = 0;
    auto wallStart = std::chrono::steady_clock::now();
    while (ticks < o.ticks && !p.Ended()) {
      clock.elapsedMs += 20;
      while (clock.nextRefreshMs <= clock.elapsedMs) {
        host.virtualSeconds = clock.start + static_cast<double>(clock.nextRefreshMs) / 1000.0;
        clock.nextRefreshMs += 25;
        p.Timer2();
      }
      host.virtualSeconds = clock.Now();
      while (nextEvent < o.events.size() && o.events[nextEvent].tick <= ticks && !p.Ended())
        ApplyEvent(p, o.events[nextEvent++]);
      if (p.Ended()) break;
      p.Timer1();
      ++ticks;
      if (o.realtime) std::this_thread::sleep_until(wallStart + std::chrono::milliseconds(20 * ticks));
    }
  }
  // The state as the run left it: at the tick limit before the shutdown's clean-up, which
  // stops the tone and deletes the tone file.
  std::vector<uint8_t> state;
  if (!o.saveStateFile.empty()) state = SaveState(p, clock.Saved());
  int status = 3;
  if (p.Ended()) {
    end = p.ExitStatus() == 0 ? "shutdown" : "immediate";
    status = p.ExitStatus() == 0 ? 0 : 1;
    if (status == 1) std::cerr << "zavik-run: ended at once: " << p.EndReason() << "\n";
  } else if (!o.keepTemp) {
    ShutdownCleanup(p);
  }
  WriteOutputs(o, p, ticks, end);
  if (!o.saveStateFile.empty()) SaveStateTo(o.saveStateFile, state);
  return status;
}

int RunHeadless(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  std::optional<RunOptions> options = ParseRunOptions(args, error);
  if (!options) {
    if (error.empty()) {  // --help
      std::cout << Usage;
      return 0;
    }
    std::cerr << "zavik-run: " << error << "\n" << Usage;
    return 2;
  }
  options->programPath = argv[0];
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QGuiApplication app(qtArgc, qtArgv);
  return RunPlayer(*options);
}

}  // namespace zavik
