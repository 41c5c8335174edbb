// The desktop's debugger panel on real guests: a breakpoint set by a click in the
// disassembly's margin stops the guest there, and the memory view shows a known string
// (bytes and Shift-JIS) at its address.
#include <gtest/gtest.h>

#include <QTest>

#include "desktop_rig.h"
#include "host/qt/debugger_panel.h"

namespace zavik {
namespace {

// Runs until the guest has opened its window, then pauses it as the "emu" toggle does.
void StartAndPause(test::DesktopRig& rig) {
  ASSERT_TRUE(rig.desktop.Start());
  ASSERT_TRUE(test::DesktopRig::RunUntil([&] { return rig.player.disp.WindowTable[0].hwnd != 0; }));
  rig.player.ToggleClicked(TEmu, false);
}

TEST(DebuggerPanel, ABreakpointSetByAClickStopsTheGuestThere) {
  test::DesktopRig rig(std::string(DEBUGGEE_DIR) + "/debuggee.bin");
  ASSERT_TRUE(rig.desktop.Start());
  rig.player.ToggleClicked(TEmu, false);
  DebuggerPanel& panel = rig.desktop.Debugger();
  panel.ShowPanel();
  const Symbol* f = rig.player.dbg.symbols.Find("add_points");
  ASSERT_NE(f, nullptr) << "the symbols beside the image were not read";
  panel.CodeAddress().setText("add_points");
  QTest::keyClick(&panel.CodeAddress(), Qt::Key_Return);
  ASSERT_EQ(panel.RowAddress(0), f->address);

  QTableWidget& code = panel.Disassembly();
  const QRect margin = code.visualRect(code.model()->index(0, 0));
  QTest::mouseClick(code.viewport(), Qt::LeftButton, {}, margin.center());
  ASSERT_NE(rig.player.dbg.CodeBreakAt(f->address), nullptr) << "the click set no breakpoint";
  EXPECT_EQ(code.item(0, 0)->text(), QString("\u25CF"));
  EXPECT_EQ(panel.Breakpoints().count(), 1);

  panel.Continue();
  ASSERT_TRUE(test::DesktopRig::RunUntil([&] { return !rig.player.con.Check1[TEmu]; }));
  EXPECT_EQ(rig.player.m.EIP, f->address);
  ASSERT_TRUE(rig.player.dbg.LastHit());
  EXPECT_EQ(rig.player.dbg.LastHit()->where, "add_points");

  // Switched off in the list, the breakpoint lets the next call through.
  panel.Breakpoints().item(0)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(rig.player.dbg.List()[0].enabled);
}

TEST(DebuggerPanel, TheMemoryViewShowsAStringAtItsAddress) {
  test::DesktopRig rig(std::string(EXAMPLES_DIR) + "/stopwatch.bin");
  StartAndPause(rig);
  DebuggerPanel& panel = rig.desktop.Debugger();
  panel.ShowPanel();
  const Symbol* title = rig.player.dbg.symbols.Find("title", SymbolSpace::Data);
  ASSERT_NE(title, nullptr);
  for (const auto& [where, text] : {std::pair<QString, QString>{"title", "STOPWATCH"},
                                    std::pair<QString, QString>{"help1", "スペース：開始／停止"}}) {
    SCOPED_TRACE(where.toStdString());
    panel.MemoryAddress().setText(where);
    QTest::keyClick(&panel.MemoryAddress(), Qt::Key_Return);
    const QString shown = panel.Memory().toPlainText();
    const Symbol* s = rig.player.dbg.symbols.Find(where.toStdString(), SymbolSpace::Data);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(shown.startsWith(QString("%1").arg(s->address, 8, 16, QChar('0')).toUpper())) << shown.toStdString();
    // The text column of each row ("ADDRESS  16 x 'XX ' text"), rows joined.
    QString column;
    for (const QString& line : shown.split('\n')) column += line.mid(8 + 2 + 16 * 3 + 1);
    EXPECT_TRUE(column.contains(text)) << shown.toStdString();
  }
}

TEST(DebuggerPanel, AWatchpointHitBringsItsBytesIntoView) {
  test::DesktopRig rig(std::string(DEBUGGEE_DIR) + "/debuggee.bin");
  ASSERT_TRUE(rig.desktop.Start());
  rig.player.ToggleClicked(TEmu, false);
  DebuggerPanel& panel = rig.desktop.Debugger();
  panel.ShowPanel();
  const Symbol* score = rig.player.dbg.symbols.Find("score", SymbolSpace::Data);
  ASSERT_NE(score, nullptr);
  rig.player.dbg.AddWatch(score->address, 4);
  panel.Continue();
  ASSERT_TRUE(test::DesktopRig::RunUntil([&] { return !rig.player.con.Check1[TEmu]; }));
  panel.Refresh();
  const QString row = QString("%1").arg(score->address & ~15u, 8, 16, QChar('0')).toUpper();
  EXPECT_TRUE(panel.Memory().toPlainText().startsWith(row)) << panel.Memory().toPlainText().toStdString();
  // The new value, in the watched bytes' mark.
  EXPECT_TRUE(panel.Memory().toPlainText().contains("05!00!00!00!")) << panel.Memory().toPlainText().toStdString();
}

}  // namespace
}  // namespace zavik
