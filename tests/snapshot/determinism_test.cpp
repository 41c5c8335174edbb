// zavik-run: a run stopped with --save-state and continued in a new process with
// --load-state ends exactly as the same run made in one go: data memory, windows and the
// state file itself. Ticks of --ticks and of the events count from the start of each run.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/testkit.h"

namespace zavik {
namespace {

const std::string Demo = std::string(ZAVIK_BUILD_DIR) + "/examples/demo.bin";

QString Q(const std::string& s) { return QString::fromStdString(s); }

using test::Slurp;

struct RunResult {
  int status = -1;
  std::string err;
};

RunResult ZavikRun(const QStringList& args) {
  QProcess proc;
  proc.setProgram(ZAVIK_RUN);
  proc.setArguments(args);
  proc.start();
  proc.waitForFinished(120000);
  return {proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1, proc.readAllStandardError().toStdString()};
}

// Keys for the demo: it starts, eats, turns, pauses and goes on; a tone sounds when it eats.
struct Key {
  int tick;
  const char* name;
};
constexpr Key Keys[] = {{10, "up"}, {49, "right"}, {120, "down"}, {200, "left"}, {290, "up"},
                        {300, "space"}, {330, "space"}, {360, "right"}, {450, "down"}, {520, "left"}};

// The events from `from` (inclusive) to `to` (exclusive), counted from `from`.
std::string Events(int from, int to) {
  std::ostringstream out;
  for (const Key& k : Keys)
    if (k.tick >= from && k.tick < to) out << k.tick - from << " key " << k.name << "\n";
  return out.str();
}

struct Outputs {
  std::string memory;
  QImage window;
  std::string state;
};

Outputs Read(const std::string& dir) {
  Outputs o;
  o.memory = Slurp(dir + "/memory");
  o.window.load(Q(dir + "/window0.png"));
  o.state = Slurp(dir + "/state.zst");
  return o;
}

QStringList OutputArgs(const std::string& dir) {
  return {"--memory", Q(dir + "/memory"), "--screenshots", Q(dir), "--save-state", Q(dir + "/state.zst")};
}

TEST(SavedAndLoaded, TheDemoContinuedFromAStateEndsAsTheRunInOneGo) {
  const std::string straight = test::TempDir("straight");
  const std::string first = test::TempDir("first");
  const std::string second = test::TempDir("second");
  const std::string allEvents = test::TempFile("all.events", Events(0, 600));
  const std::string firstEvents = test::TempFile("first.events", Events(0, 300));
  const std::string secondEvents = test::TempFile("second.events", Events(300, 600));

  QStringList args = {"--ticks", "600", "--events", Q(allEvents)};
  RunResult r = ZavikRun(args + OutputArgs(straight) + QStringList{Q(Demo)});
  ASSERT_EQ(r.status, 3) << r.err;
  r = ZavikRun(QStringList{"--ticks", "300", "--events", Q(firstEvents)} + OutputArgs(first) + QStringList{Q(Demo)});
  ASSERT_EQ(r.status, 3) << r.err;
  r = ZavikRun(QStringList{"--ticks", "300", "--events", Q(secondEvents), "--load-state", Q(first + "/state.zst")} +
               OutputArgs(second) + QStringList{Q(Demo)});
  ASSERT_EQ(r.status, 3) << r.err;

  const Outputs a = Read(straight);
  const Outputs b = Read(second);
  ASSERT_FALSE(a.memory.empty());
  ASSERT_FALSE(a.window.isNull());
  EXPECT_TRUE(a.memory == b.memory) << "data memory differs";
  EXPECT_TRUE(a.window == b.window) << "the window differs";
  EXPECT_TRUE(a.state == b.state) << "the state files differ";
  EXPECT_FALSE(a.window == Read(first).window) << "the second half of the run changed nothing";
}

// A file of `size` bytes that takes no room on the disk.
std::string Sparse(const std::string& path, uintmax_t size) {
  std::ofstream(path, std::ios::binary) << "ZAVIKST\x1A";
  std::filesystem::resize_file(path, size);
  return path;
}

TEST(SavedAndLoaded, ABadStateIsBadUsageAndNamesTheReason) {
  const std::string dir = test::TempDir("bad");
  const std::string other = test::TempDir("other");
  ASSERT_EQ(ZavikRun({"--ticks", "5", "--save-state", Q(other + "/hello.zst"),
                      Q(std::string(ZAVIK_BUILD_DIR) + "/examples/hello.bin")}).status, 3);
  struct Case {
    const char* name;
    std::string file;
    const char* message;
  };
  const Case cases[] = {
      {"missing", dir + "/none.zst", "No such file"},
      {"text", test::TempFile("text.zst", "not a state\n"), "not a state file"},
      {"another image", other + "/hello.zst", "another image"},
      {"sparse 3 GiB", Sparse(dir + "/sparse.zst", uintmax_t{3} << 30), "too large for a state file"},
  };
  for (const Case& c : cases) {
    const RunResult r = ZavikRun({"--ticks", "5", "--load-state", Q(c.file), Q(Demo)});
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_NE(r.err.find("cannot load the state"), std::string::npos) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
  }
}

}  // namespace
}  // namespace zavik
