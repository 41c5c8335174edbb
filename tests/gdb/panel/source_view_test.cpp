// The debugger panel's source view on the C guest built with -g: it shows the line EIP
// stands on, a double click on a line sets a breakpoint there that stops the guest, and
// Step line runs until EIP has left the line.
#include <gtest/gtest.h>

#include <QTest>
#include <QTextBlock>

#include "desktop_rig.h"
#include "host/qt/debugger_panel.h"

namespace zavik {
namespace {

TEST(SourceView, ShowsTheLineAndStopsAtABreakpointSetOnALine) {
  test::DesktopRig rig(std::string(GDB_GUEST_DIR) + "/gdbguest.bin");
  ASSERT_TRUE(rig.desktop.Start());
  rig.player.ToggleClicked(TEmu, false);
  DebuggerPanel& panel = rig.desktop.Debugger();
  panel.ShowPanel();
  SourceView& source = panel.Source();
  ASSERT_FALSE(rig.player.dbg.lines.Empty()) << "the .elf beside the image was not read";

  // Run to bump's first line through a breakpoint set on it by a double click.
  const std::vector<uint32_t> line18 = rig.player.dbg.lines.AddressesOf("gdbguest.c", 18);
  ASSERT_EQ(line18.size(), 1u);
  const std::vector<uint32_t> line13 = rig.player.dbg.lines.AddressesOf("gdbguest.c", 13);
  rig.player.dbg.AddCode(line13.at(0));
  panel.Continue();
  ASSERT_TRUE(test::DesktopRig::RunUntil([&] { return !rig.player.con.Check1[TEmu]; }));
  panel.Refresh();
  EXPECT_EQ(source.Where().text(), QString("gdbguest.c:13"));
  ASSERT_NE(source.File().find("gdbguest.c"), std::string::npos);
  EXPECT_EQ(source.Text().textCursor().blockNumber() + 1, 13);

  // A double click on line 18 sets its breakpoint; the guest stops there.
  QTextCursor at(source.Text().document()->findBlockByNumber(17));
  const QRect r = source.Text().cursorRect(at);
  QTest::mouseDClick(source.Text().viewport(), Qt::LeftButton, {}, r.center());
  ASSERT_NE(rig.player.dbg.CodeBreakAt(line18[0]), nullptr) << "the double click set no breakpoint";
  rig.player.dbg.Remove(rig.player.dbg.CodeBreakAt(line13[0])->id);
  panel.Continue();
  ASSERT_TRUE(test::DesktopRig::RunUntil([&] { return !rig.player.con.Check1[TEmu]; }));
  EXPECT_EQ(rig.player.cpu.EIP, line18[0]);
  EXPECT_EQ(rig.player.dbg.LastHit()->line, "gdbguest.c:18");

  // Step line: into twice, whose first line is 12 (its prologue).
  source.StepLine();
  ASSERT_TRUE(test::DesktopRig::RunUntil([&] { return !rig.player.run.Running(); }));
  panel.Refresh();
  EXPECT_EQ(rig.player.dbg.lines.Describe(rig.player.cpu.EIP), "gdbguest.c:12");
  source.StepLine();
  ASSERT_TRUE(test::DesktopRig::RunUntil([&] { return !rig.player.run.Running(); }));
  EXPECT_EQ(rig.player.dbg.lines.Describe(rig.player.cpu.EIP), "gdbguest.c:13");
}

// Disable all is one command: every breakpoint off, the Cpu's marks gone, the list kept.
TEST(DebuggerPanel, DisableAllSwitchesEveryBreakpointOff) {
  test::DesktopRig rig(std::string(GDB_GUEST_DIR) + "/gdbguest.bin");
  ASSERT_TRUE(rig.desktop.Start());
  rig.player.ToggleClicked(TEmu, false);
  DebuggerPanel& panel = rig.desktop.Debugger();
  panel.ShowPanel();
  const Symbol* bump = rig.player.dbg.symbols.Find("bump");
  ASSERT_TRUE(bump);
  rig.player.dbg.AddCode(bump->address);
  rig.player.dbg.AddWatch(0x20, 4);
  panel.Refresh();
  panel.DisableAllBreakpoints();
  ASSERT_EQ(rig.player.dbg.List().size(), 2u);
  for (const Breakpoint& b : rig.player.dbg.List()) EXPECT_FALSE(b.enabled) << b.id;
  EXPECT_FALSE(rig.player.dbg.HasCodeBreaks());
  EXPECT_FALSE(rig.player.dbg.Watching());
  EXPECT_EQ(panel.Breakpoints().item(0)->checkState(), Qt::Unchecked);
}

}  // namespace
}  // namespace zavik
