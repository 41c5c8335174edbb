// The tick budget (zavik-run --budget, the desktop's setting, states, recordings) and the
// 64-bit instruction total, on a profile C program that only computes and prints and on
// legacy images that count without a window.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/machine.h"
#include "session/budget.h"
#include "session/snapshot.h"
#include "support/testkit.h"

namespace zavik {
namespace {

using test::Guest;
using test::Slurp;
using test::TempDir;

struct Outcome {
  int status = -1;
  std::string out, err;
  QJsonObject state;  // --state, when it was asked for
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

Outcome Start(const char* program, const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess proc;
  proc.setProcessEnvironment(env);
  proc.start(QString::fromLatin1(program), args);
  proc.waitForFinished(120000);
  Outcome r;
  r.status = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
  r.out = proc.readAllStandardOutput().toStdString();
  r.err = proc.readAllStandardError().toStdString();
  return r;
}

// zavik-run on `image` with `args`, its --state JSON read back.
Outcome RunImage(const std::string& image, QStringList args) {
  const std::string json = TempDir("budget-state") + "/state.json";
  args << "--state" << Q(json) << Q(image);
  Outcome r = Start(ZAVIK_RUN, args);
  r.state = QJsonDocument::fromJson(QByteArray::fromStdString(Slurp(json))).object();
  return r;
}

// The tick of a recording's last check line ("<tick> 0 check ..."), or -1.
long LastCheckedTick(const std::string& recording) {
  long last = -1;
  std::istringstream lines(recording);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    long tick = 0;
    int yield = 0;
    std::string verb;
    if (words >> tick >> yield >> verb && verb == "check") last = tick;
  }
  return last;
}

const std::string Printed = "sum ";  // the start of the compute program's one line

// The compute program ends by itself at any budget with the same line and the same count;
// at "max" it needs a tick or two where 5000 a tick needs hundreds. The watchdog leaves it
// alone: it never opens a window.
TEST(TickBudget, MaxRunsAComputingProgramInFarFewerTicks) {
  const Outcome normal = RunImage(Guest("budget_compute"), {"--ticks", "3000"});
  const Outcome fast = RunImage(Guest("budget_compute"), {"--ticks", "3000", "--budget", "max"});
  ASSERT_EQ(normal.status, 0) << normal.err;
  ASSERT_EQ(fast.status, 0) << fast.err;
  EXPECT_EQ(normal.out.rfind(Printed, 0), 0u) << normal.out;
  EXPECT_EQ(fast.out, normal.out);
  EXPECT_EQ(normal.state["instr_count"].toInteger(), fast.state["instr_count"].toInteger());
  EXPECT_GT(normal.state["instr_count"].toInteger(), 262144) << "the program is to outrun the watchdog";
  EXPECT_EQ(fast.state["instr_total"].toInteger(), fast.state["instr_count"].toInteger());
  EXPECT_EQ(normal.state["tick_budget"].toInteger(), DefaultTickBudget);
  EXPECT_EQ(fast.state["tick_budget"].toInteger(), MaxTickBudget);
  const qint64 normalTicks = normal.state["ticks"].toInteger(), fastTicks = fast.state["ticks"].toInteger();
  EXPECT_GT(normalTicks, 400);
  EXPECT_LE(fastTicks, 3);
}

// A legacy image keeps its budget of 5000 and its watchdog: counting past 262144 instructions
// without a window ends it with the box at the end of the tick that crossed them. Asked
// for, a larger budget holds for it too: then the program reaches its AppExit within the
// first tick, before the watchdog looks.
TEST(TickBudget, LegacyImageKeepsItsBudgetAndWatchdog) {
  struct Case {
    const char* name;
    const char* image;
    QStringList args;
    qint64 ticks;
    bool box;
  };
  const Case cases[] = {
      {"short_default", "legacy_short", {}, 9, false},
      {"long_default", "legacy_long", {}, 53, true},
      {"long_max", "legacy_long", {"--budget", "max"}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = RunImage(Guest(c.image), QStringList{"--ticks", "3000"} + c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.state["ticks"].toInteger(), c.ticks);
    EXPECT_EQ(r.err.find("box: 強制終了されます。") != std::string::npos, c.box) << r.err;
    // A legacy state names the budget only when it is not 5000.
    EXPECT_EQ(r.state.contains("tick_budget"), !c.args.isEmpty());
    EXPECT_FALSE(r.state.contains("instr_total"));
  }
}

// The budget is part of a state: a run that loads it goes on with it, unless it is given
// one of its own.
TEST(TickBudget, StateFileKeepsTheBudget) {
  const std::string dir = TempDir("budget-kept");
  const std::string saved = dir + "/s.zst";
  const Outcome first = RunImage(Guest("budget_compute"), {"--ticks", "1", "--budget", "123456", "--save-state", Q(saved)});
  ASSERT_EQ(first.status, 3) << first.err;
  const Outcome loaded = RunImage(Guest("budget_compute"), {"--ticks", "1", "--load-state", Q(saved)});
  EXPECT_EQ(loaded.state["tick_budget"].toInteger(), 123456) << loaded.err;
  EXPECT_EQ(loaded.state["instr_count"].toInteger(), 2 * 123456);
  const Outcome given = RunImage(Guest("budget_compute"), {"--ticks", "1", "--load-state", Q(saved), "--budget", "7000"});
  EXPECT_EQ(given.state["tick_budget"].toInteger(), 7000) << given.err;
  EXPECT_EQ(given.state["instr_count"].toInteger(), 123456 + 7000);
}

// Set just below 2^32, the total runs on past it while the 32-bit count wraps; a state
// keeps it, and zavik-run's --state shows it beside the count.
TEST(InstructionTotal, RunsOnPastTheThirtyTwoBitCount) {
  constexpr uint32_t NearTheWrap = 0xFFFFF000u;
  test::Rig rig(Guest("budget_compute"));
  Machine& m = rig.p().cpu;
  m.InstrCount = static_cast<int32_t>(NearTheWrap);
  m.InstrTotal = NearTheWrap;
  rig.Ticks(2);
  ASSERT_FALSE(rig.p().Ended());
  const uint64_t total = m.InstrTotal;
  EXPECT_EQ(total, uint64_t{NearTheWrap} + 2 * DefaultTickBudget);
  EXPECT_EQ(static_cast<uint32_t>(total), static_cast<uint32_t>(m.InstrCount));
  EXPECT_EQ(InstructionsLine(m), "instructions " + std::to_string(total) + " (count " + std::to_string(m.InstrCount) + ")\n");

  const std::vector<uint8_t> bytes = SaveState(rig.p(), {});
  test::Rig other(Guest("budget_compute"));
  HostClock clock;
  LoadNotes notes;
  std::string error;
  ASSERT_TRUE(LoadState(other.p(), bytes.data(), bytes.size(), clock, notes, error)) << error;
  EXPECT_EQ(other.p().cpu.InstrTotal, total);
  EXPECT_EQ(other.p().cpu.InstrCount, m.InstrCount);

  const std::string file = TempDir("budget-total") + "/near.zst";
  ASSERT_TRUE(WriteStateFile(file, bytes, error)) << error;
  const Outcome r = RunImage(Guest("budget_compute"), {"--ticks", "1", "--load-state", Q(file)});
  EXPECT_EQ(r.state["instr_total"].toInteger(), static_cast<qint64>(total + DefaultTickBudget)) << r.err;
  EXPECT_EQ(r.state["instr_count"].toInteger(), static_cast<int32_t>(static_cast<uint32_t>(total + DefaultTickBudget)));
}

// A state below 2^32 instructions is as it was before the total was kept; loaded, its total
// is its count.
TEST(InstructionTotal, ShortStateTakesTheCountAsItsTotal) {
  test::Rig rig(Guest("budget_compute"));
  rig.Ticks(3);
  const std::vector<uint8_t> bytes = SaveState(rig.p(), {});
  rig.p().cpu.InstrTotal = uint64_t{1} << 32 | static_cast<uint32_t>(rig.p().cpu.InstrCount);
  const std::vector<uint8_t> longer = SaveState(rig.p(), {});
  EXPECT_GT(longer.size(), bytes.size());
  test::Rig other(Guest("budget_compute"));
  HostClock clock;
  LoadNotes notes;
  std::string error;
  ASSERT_TRUE(LoadState(other.p(), bytes.data(), bytes.size(), clock, notes, error)) << error;
  EXPECT_EQ(other.p().cpu.InstrTotal, static_cast<uint64_t>(3 * DefaultTickBudget));
}

// The desktop's budget goes into its recording as the line before the first tick, and the
// replay runs by it: identical. The line taken out, the replay runs at 5000 and leaves the
// recorded run. A legacy image started under the same setting keeps 5000 and records none.
TEST(TickBudget, DesktopRecordsItsBudgetAndTheReplayUsesIt) {
  const std::string dir = TempDir("budget-recording");
  const std::string config = dir + "/config";
  ASSERT_TRUE(std::filesystem::create_directories(config + "/zavik"));
  std::ofstream(config + "/zavik/zavik.conf") << "[run]\ntick-budget=max\n";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), Q(config));

  const std::string recording = dir + "/compute.rec";
  const Outcome recorded = Start(ZAVIK_DESKTOP, {"--record", Q(recording), Q(Guest("budget_compute"))}, env);
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  const std::string text = Slurp(recording);
  EXPECT_NE(text.find("\n0 0 profile i386\n0 0 budget max\n"), std::string::npos) << text;
  const Outcome replayed = Start(ZAVIK_RUN, {"--replay", Q(recording)});
  EXPECT_EQ(replayed.status, 0) << replayed.err;
  EXPECT_NE(replayed.out.find("replay: identical"), std::string::npos) << replayed.out;

  std::istringstream lines(text);
  std::ostringstream without;
  for (std::string line; std::getline(lines, line);)
    if (line != "0 0 budget max") without << line << "\n";
  const std::string cut = dir + "/without.rec";
  std::ofstream(cut) << without.str();
  const Outcome diverged = Start(ZAVIK_RUN, {"--replay", Q(cut)});
  EXPECT_EQ(diverged.status, 5) << diverged.out << diverged.err;

  const std::string legacy = dir + "/legacy.rec";
  const Outcome legacyRun = Start(ZAVIK_DESKTOP, {"--record", Q(legacy), Q(Guest("legacy_short"))}, env);
  ASSERT_EQ(legacyRun.status, 0) << legacyRun.err;
  const std::string legacyText = Slurp(legacy);
  EXPECT_EQ(legacyText.find(" budget "), std::string::npos) << legacyText;
  EXPECT_EQ(LastCheckedTick(legacyText), 9) << "ticks of 5000 instructions";
}

}  // namespace
}  // namespace zavik
