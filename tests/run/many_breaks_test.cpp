// zavik-run with thousands of breakpoints of each kind: the one that should hit still
// hits. What they cost a tick is measured in zavik-bench (c_workload_many_breaks).
#include <gtest/gtest.h>

#include <QProcess>
#include <cstring>
#include <string>

#include "console/format.h"
#include "support/testkit.h"

namespace zavik {
namespace {

using test::Guest;
using test::Slurp;
using test::TempDir;

constexpr int Many = 5000;
constexpr uint32_t NopCode = 0x1C;  // the command busy.asm runs in its loop

struct Outcome {
  int status = -1;
  std::string err;
};

Outcome RunZavik(const QStringList& args) {
  QProcess proc;
  proc.setProgram(ZAVIK_RUN);
  proc.setArguments(args);
  proc.start();
  proc.waitForFinished(600000);
  Outcome r;
  r.status = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
  r.err = proc.readAllStandardError().toStdString();
  return r;
}

QString HexArg(uint32_t v) { return QString::fromStdString("0x" + Hex(v, 8)); }

// Breakpoints, watchpoints and command codes that busy.asm never reaches: code far past
// its code, commands it never gives, and heap it never writes.
QStringList ManyThatNeverHit() {
  QStringList args;
  for (int i = 0; i < Many; ++i) {
    const auto n = static_cast<uint32_t>(i);
    args << "--break" << HexArg(0x100000 + 4 * n) << "--break-api" << HexArg(0x10000 + n) << "--watch"
         << HexArg(0x2000 + 8 * n) + ":4";
  }
  return args;
}

// The loop's code address and the counter's offset, from the guest's data memory.
struct Marks {
  uint32_t again = 0, counter = 0;
};

Marks ReadMarks() {
  const std::string memory = TempDir("many-marks") + "/memory.bin";
  const Outcome r = RunZavik({"--ticks", "1", "--memory", QString::fromStdString(memory), QString::fromStdString(Guest("busy"))});
  EXPECT_EQ(r.status, 3) << r.err;
  const std::string bytes = Slurp(memory);
  Marks m;
  if (bytes.size() < 8) return m;
  std::memcpy(&m.again, bytes.data(), 4);
  std::memcpy(&m.counter, bytes.data() + 4, 4);
  return m;
}

TEST(ManyBreakpoints, TheOneThatShouldHitStillHits) {
  const Marks m = ReadMarks();
  ASSERT_NE(m.counter, 0u);
  struct Case {
    const char* name;
    QStringList option;
    std::string said;
  };
  const Case cases[] = {
      {"code", {"--break", HexArg(m.again)}, "break: code at " + Hex(m.again, 8)},
      {"api", {"--break-api", HexArg(NopCode)}, "api: command " + Hex(NopCode, 8)},
      // The first write is the start-up's copy of the data image.
      {"watch", {"--watch", HexArg(m.counter) + ":4"}, "watch: 1 byte at " + Hex(m.counter, 8) + ": 00 -> 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = RunZavik(QStringList{"--ticks", "20"} << ManyThatNeverHit() << c.option
                                                        << QString::fromStdString(Guest("busy")));
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace zavik
