// The log written by zavik-run --log for a long run of every kind of entry: comparison
// traces, port accesses, command lists, parameter reads, key signals, single steps, far-call
// stops and instruction-address listings, with an emptying part-way through. The output is
// pinned by its digest, so any change to a format, to the line breaks or to the order shows.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QProcess>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "support/testkit.h"

namespace zavik {
namespace {

using test::Guest;
using test::TempDir;
using test::TempFile;

constexpr const char* MixEvents =
    "5 type abc\n"
    "8 toggle cls\n"
    "20 type Hello, log\n"
    "40 toggle step\n"
    "41 toggle emu\n"
    "42 toggle emu\n"
    "43 toggle step\n"
    "43 toggle emu\n"
    "60 toggle EIP?\n"
    "80 toggle API\n"
    "83 toggle emu\n"
    "85 toggle emu\n"
    "87 toggle API\n"
    "87 toggle emu\n"
    "100 key F1\n"
    "150 type xyz\n"
    "200 toggle EIP?\n"
    "240 type 0123456789\n"
    "290 type The end.\n";

using test::Slurp;

// The log of 300 ticks of log_mix with "cmp", "I/O", "LOG" and "signal" on.
std::string MixLog() {
  const std::string dir = TempDir("mix");
  const std::string events = TempFile("mix.events", MixEvents);
  QProcess run;
  run.setProgram(ZAVIK_RUN);
  run.setArguments({"--ticks", "300", "--on", "cmp", "--on", "I/O", "--on", "LOG", "--on", "signal", "--events",
                    QString::fromStdString(events), "--log", QString::fromStdString(dir + "/log.txt"),
                    QString::fromStdString(Guest("log_mix"))});
  run.start();
  EXPECT_TRUE(run.waitForFinished(300000));
  EXPECT_EQ(run.exitCode(), 3) << run.readAllStandardError().toStdString();  // the tick limit
  return Slurp(dir + "/log.txt");
}

TEST(LogOutput, AMillionMixedEntriesAreWrittenExactlyAsBefore) {
  const std::string log = MixLog();
  size_t lines = 0;
  for (char c : log) lines += c == '\n';
  EXPECT_EQ(lines, 1035416u);
  EXPECT_EQ(log.size(), 46174865u);
  EXPECT_EQ(QCryptographicHash::hash(QByteArray::fromStdString(log), QCryptographicHash::Sha256).toHex().toStdString(),
            "1a432134513a153fd66245d53149f0846dd3ae85df169f0b0d24e641d7aae91b");

  // Newest first: the instruction counts of the flag lines never grow from top to bottom,
  // and the listing of tick 200 lies above the one of tick 60.
  std::istringstream in(log);
  std::string line;
  long long previous = -1;
  size_t flagLines = 0, row = 0;
  std::vector<long long> listingCounts;  // the count on each listing's first line, top down
  while (std::getline(in, line)) {
    ++row;
    ASSERT_EQ(line.back(), '\r') << "row " << row;
    if (line.rfind("EFL: 3", 0) == 0) {
      const long long ips = std::stoll(line.substr(line.find(" IPS:") + 5));
      if (previous >= 0) {
        ASSERT_LE(ips, previous) << "row " << row;
      }
      previous = ips;
      ++flagLines;
    }
    if (line.rfind(" -1:", 0) == 0) listingCounts.push_back(std::stoll(line.substr(4)));
  }
  EXPECT_EQ(flagLines, 514778u);
  ASSERT_EQ(listingCounts.size(), 2u);
  EXPECT_GT(listingCounts[0], listingCounts[1]);
}

}  // namespace
}  // namespace zavik
