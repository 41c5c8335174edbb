/*
 * Turns the words of the command line into a RunOptions and prints the usage text from the same
 * table. The table ties an option's name, its value's name and its help line to a small function
 * that checks the value and stores it. ParseOptions walks the words once, looks the options up and
 * lets their functions fill the result, then checks the combinations that no single option can
 * judge. The first error ends the parse, and the half-filled options are dropped with it.
 */
#include "host/headless/runner_options.h"

#include <algorithm>
#include <array>
#include <optional>
#include <sstream>
#include <string_view>

#include "console/console.h"
#include "core/machine.h"
#include "media/canvas.h"
#include "media/video_format.h"
#include "session/budget.h"

namespace zavik {

namespace {

// Base 0 lets the prefix choose the base: "16" and "0x10" both give 16, but "010" gives 8.
// std::stol throws on a word without digits and on a number too large for a long; both come back
// as false, with `out` untouched.
bool ParseLong(const std::string& s, long& out) {
  try {
    size_t used = 0;
    const long v = std::stol(s, &used, 0);
    // The whole word must be the number: "12k" stops after two of its three characters and is
    // refused.
    if (used != s.size()) return false;
    out = v;
    return true;
  } catch (...) {
    return false;
  }
}

// The numbers are read as decimal, so "08" is 8 here, unlike in ParseLong. Single digits pass too:
// "1:2:3" gives 3600 + 120 + 3 = 3723 seconds. `seconds` is set only when the whole time is good.
bool ParseClock(const std::string& s, double& seconds) {
  int h = 0, m = 0, sec = 0;
  char c1 = 0, c2 = 0;
  std::istringstream in(s);
  // Reading the last number reaches the end of the text only if nothing follows it, so the eof
  // test refuses "12:00:00x" and even a trailing space.
  if (!(in >> h >> c1 >> m >> c2 >> sec) || c1 != ':' || c2 != ':' || !in.eof()) return false;
  if (h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59) return false;
  seconds = h * 3600.0 + m * 60.0 + sec;
  return true;
}

// One option: its name, the name of its value ("" for a switch), its line of the usage
// text, and what it does to the options; `apply` returns "" or what is wrong.
struct Option {
  std::string_view name;
  std::string_view value;
  std::string_view help;
  // A plain function pointer, so the table's lambdas can capture nothing: all they change is
  // reached through `o`. A switch's function gets an empty value and ignores it.
  std::string (*apply)(RunOptions& o, const std::string& value);
};

// Every option of zavik-run, in the order of the usage text. To add one: a field in
// RunOptions and a line here.
constexpr auto Options = std::to_array<Option>({
    {"--ticks", "N", "stop after N ticks (default 3000, 60 s of virtual time)",
     [](RunOptions& o, const std::string& v) -> std::string {
       // ParseLong stores before the range is checked, so "-5" does land in `ticks`; the error
       // returned here makes ParseOptions drop the options, so the caller doesn't see it.
       if (!ParseLong(v, o.ticks) || o.ticks < 0) return "--ticks takes a whole number of 0 or more";
       o.ticksGiven = true;
       return "";
     }},
    {"--budget", "N|max", "instructions per tick (default 5000; max: until the guest waits)",
     [](RunOptions& o, const std::string& v) -> std::string {
       // A word that is no budget comes back as an empty optional. A budget of 0 in the options
       // keeps meaning "not given", which the --replay check in ParseOptions relies on.
       const std::optional<int> budget = ParseBudget(v);
       if (!budget) return "--budget takes a whole number from 1 to " + std::to_string(MaxTickBudget) + ", or max";
       o.budget = *budget;
       return "";
     }},
    {"--events", "FILE", "scripted input, one \"<tick> <verb> <args>\" a line",
     [](RunOptions& o, const std::string& v) -> std::string {
       o.eventsFile = v;
       return "";
     }},
    {"--on", "CAPTION", "switch a console toggle on before the first tick (repeatable)",
     [](RunOptions& o, const std::string& v) -> std::string {
       // The caption is checked here but kept as text, so a misspelt toggle is reported as bad
       // usage instead of being carried into the run.
       if (ToggleIndex(v) < 0) return "unknown toggle " + v;
       o.on.push_back(v);
       return "";
     }},
    {"--answer", "yes|no", "the answer to every Yes/No box (default no)",
     [](RunOptions& o, const std::string& v) -> std::string {
       if (v != "yes" && v != "no") return "--answer takes yes or no";
       o.answerYes = v == "yes";
       return "";
     }},
    {"--choose", "PATH", "what the next file dialog returns (repeatable)",
     [](RunOptions& o, const std::string& v) -> std::string {
       o.choose.push_back(v);
       return "";
     }},
    {"--clock", "HH:MM:SS", "virtual time of day at the start (default 12:00:00)",
     [](RunOptions& o, const std::string& v) -> std::string {
       if (!ParseClock(v, o.clockSeconds)) return "--clock takes HH:MM:SS";
       return "";
     }},
    {"--log", "FILE", "the console log at the end",
     [](RunOptions& o, const std::string& v) -> std::string {
       o.logFile = v;
       return "";
     }},
    {"--screenshots", "DIR", "every open window's surface as DIR/window<slot>.png",
     [](RunOptions& o, const std::string& v) -> std::string {
       o.screenshotDir = v;
       return "";
     }},
    {"--video", "FILE", "a video of the lowest open window and the tone (.mp4, .webm, .gif)",
     [](RunOptions& o, const std::string& v) -> std::string {
       if (!media::FormatForPath(v)) return "--video takes a file named " + std::string(media::VideoExtensions);
       o.videoFile = v;
       return "";
     }},
    {"--video-zoom", "N", "the video's zoom, 1 to 4 (default 1)",
     [](RunOptions& o, const std::string& v) -> std::string {
       long zoom = 0;
       // The range is checked on the long, before the cast, so a large number is refused and not
       // cut down to an int that might fit.
       if (!ParseLong(v, zoom) || zoom < media::MinVideoZoom || zoom > media::MaxVideoZoom)
         return "--video-zoom takes 1, 2, 3 or 4";
       o.videoZoom = static_cast<int>(zoom);
       return "";
     }},
    {"--state", "FILE", "registers, counters, windows and toggles as JSON",
     [](RunOptions& o, const std::string& v) -> std::string {
       o.stateFile = v;
       return "";
     }},
    {"--memory", "FILE", "DataMemory, raw",
     [](RunOptions& o, const std::string& v) -> std::string {
       o.memoryFile = v;
       return "";
     }},
    {"--output", "FILE", "a profile image's debug output (port 0xE9), instead of stdout",
     [](RunOptions& o, const std::string& v) -> std::string {
       o.outputFile = v;
       return "";
     }},
    {"--realtime", "", "pace ticks at 20 ms of wall time",
     [](RunOptions& o, const std::string&) -> std::string {
       o.realtime = true;
       return "";
     }},
    {"--keep-temp", "", "at the tick limit, end without the shutdown clean-up",
     [](RunOptions& o, const std::string&) -> std::string {
       o.keepTemp = true;
       return "";
     }},
    {"--save-state", "FILE", "a snapshot of the whole run at the end",
     [](RunOptions& o, const std::string& v) -> std::string {
       o.saveStateFile = v;
       return "";
     }},
    {"--load-state", "FILE", "a snapshot to go on from, loaded before the first tick",
     [](RunOptions& o, const std::string& v) -> std::string {
       o.loadStateFile = v;
       return "";
     }},
    {"--replay", "FILE", "feed a session recorded by zavik --record and compare (IMAGE optional)",
     [](RunOptions& o, const std::string& v) -> std::string {
       o.replayFile = v;
       return "";
     }},
    {"--symbols", "FILE", "symbols for addresses (default: IMAGE's .sym or .map beside it)",
     [](RunOptions& o, const std::string& v) -> std::string {
       o.symbolsFile = v;
       return "";
     }},
    {"--break", "ADDR|SYM", "stop before the instruction at that code address (repeatable)",
     [](RunOptions& o, const std::string& v) -> std::string {
       o.breaks.push_back(v);
       return "";
     }},
    {"--break-api", "CODE", "stop before a command with that code is dispatched (repeatable)",
     [](RunOptions& o, const std::string& v) -> std::string {
       o.breakApis.push_back(v);
       return "";
     }},
    {"--watch", "ADDR[:LEN]", "stop after a write into that range of data memory (repeatable)",
     [](RunOptions& o, const std::string& v) -> std::string {
       o.watches.push_back(v);
       return "";
     }},
    {"--watch-after-start", "", "--watch waits for the start-up's data copy (until the first system call)",
     [](RunOptions& o, const std::string&) -> std::string {
       o.watchAfterStart = true;
       return "";
     }},
    {"--trace", "FILE", "one line per instruction run",
     [](RunOptions& o, const std::string& v) -> std::string {
       o.traceFile = v;
       return "";
     }},
    {"--trace-limit", "N", "at most N lines of --trace (default 1000000)",
     [](RunOptions& o, const std::string& v) -> std::string {
       if (!ParseLong(v, o.traceLimit) || o.traceLimit < 1) return "--trace-limit takes a whole number of 1 or more";
       return "";
     }},
    {"--debug", "", "an interactive prompt on stdin/stdout (type help)",
     [](RunOptions& o, const std::string&) -> std::string {
       o.debug = true;
       return "";
     }},
    {"--gdb", "PORT", "wait for gdb on 127.0.0.1:PORT before the first instruction (0: any free port)",
     [](RunOptions& o, const std::string& v) -> std::string {
       long port = 0;
       // 0 is a port that can be asked for, so it can't also mean "no gdb"; that is why the field
       // starts at -1 and the later checks compare with 0 by sign.
       if (!ParseLong(v, port) || port < 0 || port > 65535) return "--gdb takes a port from 0 to 65535";
       o.gdbPort = static_cast<int>(port);
       return "";
     }},
    {"--stop-at-tick", "N", "with --gdb: run to the start of tick N (counted from 1) before gdb attaches",
     [](RunOptions& o, const std::string& v) -> std::string {
       // 0 is refused because the field's 0 means that the option was not given; ParseOptions
       // tests for just that. The same holds for --stop-at-instr.
       if (!ParseLong(v, o.stopAtTick) || o.stopAtTick < 1) return "--stop-at-tick takes a whole number of 1 or more";
       return "";
     }},
    {"--stop-at-instr", "N", "with --gdb: run to the instant after N instructions before gdb attaches",
     [](RunOptions& o, const std::string& v) -> std::string {
       long n = 0;
       // Testing the signed value first keeps a negative number from turning into a huge unsigned
       // count in the cast below.
       if (!ParseLong(v, n) || n < 1) return "--stop-at-instr takes a whole number of 1 or more";
       o.stopAtInstr = static_cast<uint64_t>(n);
       return "";
     }},
    {"--version", "", "the version",
     [](RunOptions& o, const std::string&) -> std::string {
       o.version = true;
       return "";
     }},
    {"--help", "", "this text",
     [](RunOptions& o, const std::string&) -> std::string {
       o.help = true;
       return "";
     }},
});

// Names must match in full: there are no abbreviations, and "--ticks=5" is not found since the
// value is a word of its own. The pointer leads into the constant table, so it stays valid; null
// means an unknown option.
const Option* FindOption(std::string_view name) {
  if (name == "-h") name = "--help";
  for (const Option& option : Options)
    if (option.name == name) return &option;
  return nullptr;
}

// A lone "-" is not an option and is taken as the image's name, while a word such as "-5" is
// looked up as an option.
bool IsOption(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

}  // namespace

// Options and the image may come in any order. A single-valued option given twice keeps its last
// value, while the repeatable ones add to their lists.
Parsed<RunOptions> ParseOptions(const std::vector<std::string>& args) {
  using Result = Parsed<RunOptions>;
  RunOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (!IsOption(word)) {
      if (!o.image.empty()) return Result::Fail("one image only");
      o.image = word;
      continue;
    }
    const Option* option = FindOption(word);
    if (!option) return Result::Fail("unknown option " + word);
    std::string value;
    if (!option->value.empty()) {
      if (i + 1 >= args.size()) return Result::Fail(word + " needs a value");
      // The next word is the value whatever it looks like: "--log --debug" names a log file
      // "--debug" and does not turn the prompt on. Moving `i` on keeps the loop from reading the
      // value again as an option or image.
      value = args[++i];
    }
    if (std::string error = option->apply(o, value); !error.empty()) return Result::Fail(error);
  }
  // This comes before the checks below, so "--help" alone is enough. It comes after the loop,
  // though, so a bad word beside --help is still an error.
  if (o.help || o.version) return o;
  if (o.image.empty() && o.replayFile.empty()) return Result::Fail("no image given");
  // The order of options is free, so combinations can be judged only once all the words are read;
  // a check inside an option's function would miss what comes later.
  if ((o.stopAtTick != 0 || o.stopAtInstr != 0) && o.gdbPort < 0)
    return Result::Fail("--stop-at-tick and --stop-at-instr need --gdb");
  if (o.stopAtTick != 0 && o.stopAtInstr != 0) return Result::Fail("--stop-at-tick or --stop-at-instr, not both");
  if (o.gdbPort >= 0 && (o.debug || !o.traceFile.empty())) return Result::Fail("--gdb goes with neither --debug nor --trace");
  if (!o.videoFile.empty() && !o.replayFile.empty()) return Result::Fail("--video does not go with --replay");
  if (o.budget != 0 && !o.replayFile.empty())
    return Result::Fail("--budget does not go with --replay (the recording holds its budget)");
  return o;
}

std::string UsageText() {
  // The longer names overrun this column, and the padding below allows for it.
  constexpr size_t Column = 19;  // where the descriptions start, after two spaces
  std::string text = "usage: zavik-run [options] IMAGE\n";
  for (const Option& option : Options) {
    std::string words(option.name);
    if (!option.value.empty()) (words += ' ') += option.value;
    // Pads to the column but leaves at least one space: "--ticks N" grows from 9 to 19 characters,
    // while "--watch-after-start", already 19 long, becomes 20 and its help starts one place
    // further right.
    words.resize(std::max(Column, words.size() + 1), ' ');
    text += "  " + words + std::string(option.help) + "\n";
  }
  // Unlike the option lines, this part is written by hand, so a change to the exit statuses must
  // be made here too.
  text += "exit status: 0 orderly shutdown, 1 ended at once, 2 bad usage, 3 tick limit reached,\n"
          "  4 stopped at a breakpoint, 5 a replay diverged, 6 ended by SIGTERM, SIGINT or SIGHUP\n"
          "  (the outputs are written and the temporary files removed, as at the tick limit),\n"
          "  7 a replay of a cut-off recording matched up to its last whole tick\n";
  return text;
}

}  // namespace zavik
