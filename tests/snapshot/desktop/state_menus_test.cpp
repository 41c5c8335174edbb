// The desktop's save states in-process: quick slots, rewind, the menu items and their keys,
// and states that pass between the desktop and zavik-run both ways.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <fstream>

#include "desktop_rig.h"
#include "session/snapshot.h"
#include "support/testkit.h"

namespace zavik {
namespace {

// Runs the demo inside a desktop rig and checks that saved states bring a run back exactly. Tests
// advance the player with RunTicks, save or load through the SnapshotCommands, then compare the
// tick count, instruction count or data memory. The last test also starts zavik-run as a separate
// process and exchanges state files with it. Each test gets a fresh rig, so ticks and rewind
// points do not carry over.
const std::string Demo = std::string(ZAVIK_BUILD_DIR) + "/examples/demo.bin";

QString Q(const std::string& s) { return QString::fromStdString(s); }

using test::Slurp;

int ZavikRun(const QStringList& args) {
  QProcess proc;
  proc.start(ZAVIK_RUN, args);
  proc.waitForFinished(60000);
  return proc.exitCode();
}

class StateMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    rig_ = std::make_unique<test::DesktopRig>(Demo);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a desktop
    // that did not start.
    ASSERT_TRUE(rig_->desktop.Start());
  }
  SnapshotCommands& snapshots() { return rig_->desktop.Snapshots(); }
  Player& player() { return rig_->player; }
  // The goal is relative to the current tick, and the run may pass it, so tests read Ticks()
  // afterwards instead of assuming an exact count.
  bool RunTicks(long n) {
    const long until = snapshots().Ticks() + n;
    return test::DesktopRig::RunUntil([&] { return snapshots().Ticks() >= until; }, 20000);
  }
  // Looks up by Qt object name, not by the visible text; a null result means there is no such
  // action.
  QAction* Find(const char* name) { return rig_->console().findChild<QAction*>(QString::fromLatin1(name)); }
  std::unique_ptr<test::DesktopRig> rig_;
};

TEST_F(StateMenus, TheItemsAndKeysAreThere) {
  struct Item {
    const char* name;
    QKeySequence keys;
  };
  const Item items[] = {
      {"SaveState", QKeySequence(Qt::CTRL | Qt::Key_S)},
      {"LoadState", QKeySequence(Qt::CTRL | Qt::Key_L)},
      {"QuickSave1", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_1)},
      {"QuickSave9", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_9)},
      {"QuickLoad1", QKeySequence(Qt::CTRL | Qt::Key_1)},
      {"QuickLoad9", QKeySequence(Qt::CTRL | Qt::Key_9)},
      {"Rewind", QKeySequence(Qt::CTRL | Qt::Key_Z)},
  };
  for (const Item& item : items) {
    QAction* action = Find(item.name);
    ASSERT_NE(action, nullptr) << item.name;
    EXPECT_EQ(action->shortcut(), item.keys) << item.name;
  }
  EXPECT_TRUE(rig_->desktop.Commands().AboutText().contains(QStringLiteral("256 MiB")));
}

TEST_F(StateMenus, AQuickSlotGivesBackTheRunAsItWasSaved) {
  ASSERT_TRUE(RunTicks(20));
  ASSERT_TRUE(snapshots().SaveSlot(4));
  const std::vector<uint8_t> saved = player().cpu.DataMemory.bytes;
  const int32_t count = player().cpu.InstrCount;
  ASSERT_TRUE(RunTicks(30));
  // Shows that the run has moved on; otherwise a load that did nothing would pass.
  ASSERT_NE(player().cpu.InstrCount, count);
  ASSERT_TRUE(snapshots().LoadSlot(4));
  EXPECT_EQ(player().cpu.InstrCount, count);
  EXPECT_EQ(player().cpu.DataMemory.bytes, saved);
  QFile::remove(snapshots().SlotPath(4));
}

TEST_F(StateMenus, RewindStepsBackOneSecondAPress) {
  ASSERT_TRUE(RunTicks(175));
  const long at = snapshots().Ticks();
  ASSERT_TRUE(snapshots().Rewind());
  const long first = snapshots().Ticks();
  // The point must lie a whole interval back or more. If points were 50 ticks apart and the run
  // stood at 175, the limit would be 125, the latest point that fits 100, and the second press
  // would land on 50.
  EXPECT_LE(first, at - RewindEveryTicks);
  EXPECT_EQ(first % RewindEveryTicks, 0);
  ASSERT_TRUE(snapshots().Rewind());
  EXPECT_EQ(snapshots().Ticks(), first - RewindEveryTicks);
  ASSERT_TRUE(RunTicks(5)) << "the run goes on after a rewind";
}

TEST_F(StateMenus, AStatePassesBetweenTheDesktopAndZavikRunBothWays) {
  const std::string dir = test::TempDir("both");
  const std::string fromDesktop = dir + "/desktop.zst";
  ASSERT_TRUE(RunTicks(30));
  ASSERT_TRUE(snapshots().SaveTo(Q(fromDesktop)));
  // Status 3 is how these runs end when --ticks stops them; a state that cannot be loaded gives 2.
  EXPECT_EQ(ZavikRun({"--ticks", "10", "--load-state", Q(fromDesktop), Q(Demo)}), 3);

  const std::string fromRun = dir + "/run.zst";
  // The memory dump and the state come from the same run, so the dump is the reference for what
  // the desktop holds after loading.
  ASSERT_EQ(ZavikRun({"--ticks", "40", "--events", Q(test::TempFile("e", "5 key up\n")), "--save-state", Q(fromRun),
                      "--memory", Q(dir + "/memory"), Q(Demo)}),
            3);
  ASSERT_TRUE(snapshots().LoadFrom(Q(fromRun)));
  const std::string memory = Slurp(dir + "/memory");
  // EXPECT_TRUE on the comparison keeps a mismatch from printing both memories in full.
  EXPECT_TRUE(memory == std::string(player().cpu.DataMemory.bytes.begin(),
                                    player().cpu.DataMemory.bytes.begin() + player().cpu.DataMemory.size));
}

}  // namespace
}  // namespace zavik
