// The debugger panel's register view shows the machine as it stands: after each step, EIP
// is the address of the next instruction to run, and a register written while the player
// stands shows its new value.
#include <gtest/gtest.h>

#include "core/hex.h"
#include "debugger/gdb_target.h"
#include "desktop_rig.h"
#include "host/qt/command_table.h"
#include "host/qt/debugger_panel.h"

namespace zavik {
namespace {

constexpr int EipRow = 8;

TEST(RegisterView, ShowsTheNextInstructionsEipAfterEachStep) {
  test::DesktopRig rig(std::string(GDB_GUEST_DIR) + "/gdbguest.bin");
  ASSERT_TRUE(rig.desktop.Start());
  rig.player.ToggleClicked(TEmu, false);
  DebuggerPanel& panel = rig.desktop.Debugger();
  panel.ShowPanel();
  // From the start-up's first system call (a far call to the gate) on.
  rig.player.dbg.AddCode(0x35);
  panel.Continue();
  ASSERT_TRUE(test::DesktopRig::RunUntil([&] { return !rig.player.run.Running(); }));
  for (int step = 0; step < 6; ++step) {
    const int32_t before = rig.player.cpu.InstrCount;
    // The commands as the keys (F11, F10) and the panel's buttons run them.
    rig.desktop.Table().Find(step % 2 ? QStringLiteral("StepOver") : QStringLiteral("Step"))->trigger();
    ASSERT_TRUE(test::DesktopRig::RunUntil(
        [&] { return rig.player.cpu.InstrCount != before && !rig.player.run.Running(); }));
    // What the panel's own refresh shows, as the user sees it.
    ASSERT_TRUE(test::DesktopRig::RunUntil(
        [&] { return panel.Registers().item(EipRow, 1)->text() == QString::fromStdString(Hex(rig.player.cpu.EIP, 8)); },
        2000))
        << "step " << step << ": EIP " << Hex(rig.player.cpu.EIP, 8) << ", the view shows "
        << panel.Registers().item(EipRow, 1)->text().toStdString();
  }
}

// A register that changes while no instruction runs (here gdb's "set $pc", through the
// stub's register write) shows its new value at the next refresh.
TEST(RegisterView, FollowsARegisterWrittenWhileThePlayerStands) {
  test::DesktopRig rig(std::string(GDB_GUEST_DIR) + "/gdbguest.bin");
  ASSERT_TRUE(rig.desktop.Start());
  rig.player.ToggleClicked(TEmu, false);
  DebuggerPanel& panel = rig.desktop.Debugger();
  panel.ShowPanel();
  rig.desktop.Table().Find(QStringLiteral("Step"))->trigger();
  ASSERT_TRUE(test::DesktopRig::RunUntil([&] { return rig.player.cpu.InstrCount > 0 && !rig.player.run.Running(); }));
  panel.Refresh();
  struct NoMonitor final : gdb::Control {
    bool Monitor(std::string_view, std::string&) override { return false; }
    bool Reversible() const override { return false; }
  } control;
  gdb::Target target(rig.player, control);
  ASSERT_EQ(target.Handle("P8=80000000").text, "OK");  // EIP = 0x80, little-endian
  ASSERT_EQ(rig.player.cpu.EIP, 0x80u);
  panel.Refresh();
  EXPECT_EQ(panel.Registers().item(EipRow, 1)->text(), QString("00000080"));
}

}  // namespace
}  // namespace zavik
