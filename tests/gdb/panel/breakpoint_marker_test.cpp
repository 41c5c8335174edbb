// Breakpoints set while the debugger panel is closed are said in the console's status
// line, and "Disable all" is a command of its own (a key may be bound to it), which works
// with the panel closed.
#include <gtest/gtest.h>

#include "desktop_rig.h"
#include "host/qt/command_table.h"
#include "host/qt/debugger_panel.h"
#include "host/qt/emu.h"
#include "session/input.h"

namespace zavik {
namespace {

void AddBreak(Player& p, BreakKind kind, uint32_t address, uint32_t length) {
  SendInput(p, {.kind = InputKind::Debug, .code = static_cast<int>(DebugVerb::BreakAdd), .address = address,
                .length = length, .detail = static_cast<int>(kind)});
}

TEST(BreakpointMarker, SaysTheBreakpointsSetWhileThePanelIsClosed) {
  test::DesktopRig rig(std::string(GDB_GUEST_DIR) + "/gdbguest.bin");
  ASSERT_TRUE(rig.desktop.Start());
  const Symbol* bump = rig.player.dbg.symbols.Find("bump");
  const Symbol* twice = rig.player.dbg.symbols.Find("twice");
  ASSERT_TRUE(bump && twice);
  const Emu& emu = rig.console();
  auto status = [&] {
    test::DesktopRig::RunUntil([] { return false; }, 300);
    return emu.Status().text().toStdString();
  };
  rig.player.ToggleClicked(TEmu, false);
  EXPECT_EQ(status().find("Breakpoints"), std::string::npos) << status();
  AddBreak(rig.player, BreakKind::Code, bump->address, 1);
  AddBreak(rig.player, BreakKind::Code, twice->address, 1);
  AddBreak(rig.player, BreakKind::Watch, 0x20, 4);
  // After the reason of the pause.
  EXPECT_EQ(status().rfind("paused", 0), 0u) << status();
  EXPECT_NE(status().find(" \u2014 Breakpoints: 3"), std::string::npos) << status();

  QAction* disableAll = rig.desktop.Table().Find(QStringLiteral("DisableAllBreakpoints"));
  ASSERT_TRUE(disableAll);
  disableAll->trigger();
  for (const Breakpoint& b : rig.player.dbg.List()) EXPECT_FALSE(b.enabled) << b.id;
  EXPECT_FALSE(rig.player.dbg.HasCodeBreaks());
  EXPECT_FALSE(rig.player.dbg.Watching());
  EXPECT_NE(status().find("Breakpoints: 3 (3 off)"), std::string::npos) << status();

  // The panel shows them itself: the line does not.
  rig.desktop.Debugger().ShowPanel();
  EXPECT_EQ(status().find("Breakpoints"), std::string::npos) << status();
}

}  // namespace
}  // namespace zavik
