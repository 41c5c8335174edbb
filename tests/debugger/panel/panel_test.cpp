// The desktop's debugger panel on real guests: a breakpoint set by a click in the
// disassembly's margin stops the guest there, the memory view shows a known string (bytes
// and Shift-JIS) at its address, breakpoints of each kind written in the breakpoint field
// or set by the memory view's Watch stop the guest, malformed ones are refused with their
// reason, and the list's keys and context menu remove them.
#include <gtest/gtest.h>

#include <QTest>
#include <span>

#include "core/disasm.h"
#include "desktop_rig.h"
#include "host/qt/debugger_panel.h"

namespace zavik {
namespace {

// Runs until the guest has opened its window, then pauses it as the "emu" toggle does.
void StartAndPause(test::DesktopRig& rig) {
  ASSERT_TRUE(rig.desktop.Start());
  // A nonzero window handle in the first table entry is the sign that the guest has got as far as
  // opening its window.
  ASSERT_TRUE(test::DesktopRig::RunUntil([&] { return rig.player.disp.WindowTable[0].hwnd != 0; }));
  rig.player.ToggleClicked(TEmu, false);
}

// The function's address reaches the panel by name: the symbol is typed into the code field,
// Return moves the listing so that row 0 is the function's first instruction, and the click then
// lands on that row's margin. The guest is paused throughout, so it can't pass the function before
// the breakpoint exists.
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
  // The rectangle of a cell is in viewport coordinates, so the click is sent to the viewport and
  // not to the table itself.
  const QRect margin = code.visualRect(code.model()->index(0, 0));
  QTest::mouseClick(code.viewport(), Qt::LeftButton, {}, margin.center());
  ASSERT_NE(rig.player.dbg.CodeBreakAt(f->address), nullptr) << "the click set no breakpoint";
  EXPECT_EQ(code.item(0, 0)->text(), QString("\u25CF"));
  EXPECT_EQ(panel.Breakpoints().count(), 1);

  panel.Continue();
  // The emu toggle going off is how a stop shows itself from outside; the lines below then tell
  // which breakpoint caused it.
  ASSERT_TRUE(test::DesktopRig::RunUntil([&] { return !rig.player.con.Check1[TEmu]; }));
  // The instruction at a code breakpoint has not run yet, so EIP is still the function's first
  // byte.
  EXPECT_EQ(rig.player.cpu.EIP, f->address);
  ASSERT_TRUE(rig.player.dbg.LastHit());
  EXPECT_EQ(rig.player.dbg.LastHit()->where, "add_points");

  // Switched off in the list, the breakpoint lets the next call through.
  panel.Breakpoints().item(0)->setCheckState(Qt::Unchecked);
  // Unticking the item has to reach the debugger's own list: the breakpoint stays in it, with only
  // its enabled flag cleared.
  EXPECT_FALSE(rig.player.dbg.List()[0].enabled);
}

TEST(DebuggerPanel, TheMemoryViewShowsAStringAtItsAddress) {
  test::DesktopRig rig(std::string(EXAMPLES_DIR) + "/stopwatch.bin");
  StartAndPause(rig);
  DebuggerPanel& panel = rig.desktop.Debugger();
  panel.ShowPanel();
  const Symbol* title = rig.player.dbg.symbols.Find("title", SymbolSpace::Data);
  ASSERT_NE(title, nullptr);
  // One ASCII and one Japanese string, so both single-byte and double-byte text have to be decoded
  // in the text column.
  for (const auto& [where, text] : {std::pair<QString, QString>{"title", "STOPWATCH"},
                                    std::pair<QString, QString>{"help1", "スペース：開始／停止"}}) {
    SCOPED_TRACE(where.toStdString());
    panel.MemoryAddress().setText(where);
    QTest::keyClick(&panel.MemoryAddress(), Qt::Key_Return);
    const QString shown = panel.Memory().toPlainText();
    const Symbol* s = rig.player.dbg.symbols.Find(where.toStdString(), SymbolSpace::Data);
    ASSERT_NE(s, nullptr);
    // Addresses are padded to eight upper-case hex digits: 0x1A40 is shown as 00001A40.
    EXPECT_TRUE(shown.startsWith(QString("%1").arg(s->address, 8, 16, QChar('0')).toUpper())) << shown.toStdString();
    // The text column of each row ("ADDRESS  16 x 'XX ' text"), rows joined.
    QString column;
    // The text starts at character 59: 8 for the address, 2 spaces, 48 for sixteen bytes of three
    // characters each, and 1 more space. Joining the rows lets a string that runs over the end of
    // a row still be found.
    for (const QString& line : shown.split('\n')) column += line.mid(8 + 2 + 16 * 3 + 1);
    EXPECT_TRUE(column.contains(text)) << shown.toStdString();
  }
}

// The watch is set in the debugger directly, so the panel has to find the place from the hit
// alone. The first call adds 5 to a counter that starts at 0, and the 32-bit value lies in memory
// low byte first, which gives 05 00 00 00.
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
  // Masking with ~15 gives the start of the 16-byte row: a score at 0x1A4C is looked for in the
  // row 00001A40.
  const QString row = QString("%1").arg(score->address & ~15u, 8, 16, QChar('0')).toUpper();
  EXPECT_TRUE(panel.Memory().toPlainText().startsWith(row)) << panel.Memory().toPlainText().toStdString();
  // The new value, in the watched bytes' mark.
  EXPECT_TRUE(panel.Memory().toPlainText().contains("05!00!00!00!")) << panel.Memory().toPlainText().toStdString();
}

// The debuggee started and paused before its first tick, with the panel shown.
DebuggerPanel& OpenPaused(test::DesktopRig& rig) {
  // EXPECT and not ASSERT, because ASSERT returns without a value and so works only in void
  // functions.
  EXPECT_TRUE(rig.desktop.Start());
  rig.player.ToggleClicked(TEmu, false);
  DebuggerPanel& panel = rig.desktop.Debugger();
  panel.ShowPanel();
  return panel;
}

// Setting the text alone submits nothing; the Return key is what makes the panel act on it.
void Enter(QLineEdit& field, const QString& text) {
  field.setText(text);
  QTest::keyClick(&field, Qt::Key_Return);
}

// Returns 0 after a recorded failure, so the caller goes on with an address that belongs to no
// symbol. The space is named because code and data addresses are looked up separately.
uint32_t DataSymbol(const test::DesktopRig& rig, const char* name) {
  const Symbol* s = rig.player.dbg.symbols.Find(name, SymbolSpace::Data);
  EXPECT_NE(s, nullptr) << name;
  return s != nullptr ? s->address : 0;
}

uint32_t CodeSymbol(const test::DesktopRig& rig, const char* name) {
  const Symbol* s = rig.player.dbg.symbols.Find(name, SymbolSpace::Code);
  EXPECT_NE(s, nullptr) << name;
  return s != nullptr ? s->address : 0;
}

// Each entry gets its own guest, so the score starts at 0 again and the breakpoint under test is
// the only one that can stop it.
TEST(DebuggerPanel, EachKindWrittenInTheFieldStopsTheGuest) {
  struct Case {
    const char* entry;
    BreakKind kind;
    const char* symbol;  // the breakpoint's address: a symbol, or none for a command code
    uint32_t address;    // else this
    uint32_t length;
  };
  // A watch without a length covers one byte. The last two entries are the same command code,
  // since 280 is 0x118 (256 + 16 + 8), and they also show that the kind may be written in
  // capitals.
  const Case cases[] = {
      {"code add_points", BreakKind::Code, "add_points", 0, 1},
      {"watch score:4", BreakKind::Watch, "score", 0, 4},
      {"watch score", BreakKind::Watch, "score", 0, 1},
      {"api 0x118", BreakKind::Api, nullptr, 0x118, 1},
      {"API 280", BreakKind::Api, nullptr, 0x118, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    test::DesktopRig rig(std::string(DEBUGGEE_DIR) + "/debuggee.bin");
    DebuggerPanel& panel = OpenPaused(rig);
    // Command codes are compared as they are; the other kinds take their address from the symbol
    // space that matches the kind.
    const uint32_t address =
        c.symbol == nullptr ? c.address
        : c.kind == BreakKind::Code ? CodeSymbol(rig, c.symbol) : DataSymbol(rig, c.symbol);
    Enter(panel.BreakpointEntry(), c.entry);
    // An accepted entry empties the field, while a refused one stays in it, so an empty field is
    // the first sign of success.
    EXPECT_TRUE(panel.BreakpointEntry().text().isEmpty()) << panel.Status().text().toStdString();
    ASSERT_EQ(rig.player.dbg.List().size(), 1u) << panel.Status().text().toStdString();
    // A copy, so that the id and the address can still be compared after the guest has run on.
    const Breakpoint b = rig.player.dbg.List()[0];
    EXPECT_EQ(b.kind, c.kind);
    EXPECT_EQ(b.address, address);
    EXPECT_EQ(b.length, c.length);
    EXPECT_EQ(panel.Breakpoints().count(), 1);

    panel.Continue();
    ASSERT_TRUE(test::DesktopRig::RunUntil([&] { return !rig.player.con.Check1[TEmu]; }));
    const auto& hit = rig.player.dbg.LastHit();
    ASSERT_TRUE(hit) << "the guest paused without a hit";
    // The id ties the stop to this breakpoint and not merely to some pause.
    EXPECT_EQ(hit->id, b.id);
    switch (c.kind) {
      case BreakKind::Code: EXPECT_EQ(rig.player.cpu.EIP, address); break;
      case BreakKind::Api:
        EXPECT_EQ(hit->code, 0x118u);
        // Finding the text at position 0 makes this a prefix test; the offset after the plus sign
        // depends on how main was compiled and is left open.
        EXPECT_EQ(hit->where.rfind("main+", 0), 0u) << "the gate call is in main: " << hit->where;
        break;
      case BreakKind::Watch: {
        // Paused after the instruction that wrote: the add to the score.
        EXPECT_EQ(hit->where.rfind("add_points+", 0), 0u) << hit->where;
        const auto code = std::span<const uint8_t>(rig.player.cpu.CodeMemory.data(), rig.player.cpu.CodeMemory.size);
        // The hit's address is that of the writing instruction, and EIP is already past it: a
        // write of 6 bytes' length at 0x40 would leave EIP at 0x46.
        EXPECT_EQ(rig.player.cpu.EIP, hit->address + Disassemble(code, hit->address).length);
        EXPECT_EQ(hit->writeAddress, address);
        // The first call makes the score 5. This holds for the one-byte watch too, as the low byte
        // alone is also 5.
        EXPECT_EQ(hit->newValue, 5u);
        break;
      }
    }
  }
}

TEST(DebuggerPanel, AMalformedEntryStaysInTheFieldAndTheStatusSaysWhy) {
  test::DesktopRig rig(std::string(DEBUGGEE_DIR) + "/debuggee.bin");
  DebuggerPanel& panel = OpenPaused(rig);
  // The numbers sit on the limits: 0 and 4097 are just outside the lengths 1 to 4096, 4294967296
  // is the first value too large for 32 bits, and 0xFFFFFFF0 plus 16 would wrap round to 0 in
  // 32-bit arithmetic, so a plain comparison of the end would let it through.
  const std::pair<QString, QString> cases[] = {
      {"code nosuch", "no such code address, symbol or register: nosuch"},
      {"code add_points+zz", "no such code address, symbol or register"},
      {"watch nosuch:4", "no such data address, symbol or register: nosuch"},
      {"watch score:0", "watch takes LEN 1 to 4096: score:0"},
      {"watch score:4097", "watch takes LEN 1 to 4096"},
      {"watch score:four", "watch takes LEN 1 to 4096"},
      {"watch 0xFFFFFFF0:16", "past the end of data memory"},
      {"api 0x1G", "api takes a command code (0x20 or 32): 0x1G"},
      {"api 4294967296", "api takes a command code"},
      {"jump main", "unknown kind \"jump\""},
      {"code", "write code ADDR|SYMBOL"},
      {"watch score extra", "write watch ADDR|SYMBOL[:LEN]"},
      {"   ", "write code ADDR, watch ADDR[:LEN] or api CODE"},
  };
  for (const auto& [entry, reason] : cases) {
    SCOPED_TRACE(entry.toStdString());
    Enter(panel.BreakpointEntry(), entry);
    // The refused text is left for the user to correct, blanks included, and no breakpoint may
    // have been made from the part that could be read.
    EXPECT_EQ(panel.BreakpointEntry().text(), entry);
    EXPECT_TRUE(rig.player.dbg.List().empty());
    // Only a part of the message is compared, since several of the reasons above give just its
    // beginning.
    EXPECT_TRUE(panel.Status().text().contains(reason)) << panel.Status().text().toStdString();
    // The message outlives the panel's next reading of the player.
    panel.Refresh();
    EXPECT_TRUE(panel.Status().text().contains(reason)) << panel.Status().text().toStdString();
  }
  EXPECT_EQ(panel.Breakpoints().count(), 0);
}

// The button has to read the address field itself, because the text is set here without pressing
// Return.
TEST(DebuggerPanel, TheWatchButtonWatchesWhatTheAddressFieldNames) {
  test::DesktopRig rig(std::string(DEBUGGEE_DIR) + "/debuggee.bin");
  DebuggerPanel& panel = OpenPaused(rig);
  const uint32_t score = DataSymbol(rig, "score");
  struct Case {
    QString field;
    uint32_t offset;
    uint32_t length;
  };
  // Empty, the field leaves the first byte shown (the view is at the score).
  for (const Case& c : {Case{"score:4", score, 4}, Case{"esp:2", static_cast<uint32_t>(rig.player.cpu.Regs[4]), 2},
                        Case{"", score, 1}}) {
    SCOPED_TRACE(c.field.toStdString());
    // Without this the breakpoint of the round before would still be in the list and the count of
    // one would fail.
    rig.player.dbg.Clear();
    // Brings the view to the score first, which is what the empty field in the last case relies
    // on.
    Enter(panel.MemoryAddress(), "score");
    panel.MemoryAddress().setText(c.field);
    panel.WatchButton().click();
    ASSERT_EQ(rig.player.dbg.List().size(), 1u) << panel.Status().text().toStdString();
    const Breakpoint& b = rig.player.dbg.List()[0];
    EXPECT_EQ(b.kind, BreakKind::Watch);
    EXPECT_EQ(b.address, c.offset);
    EXPECT_EQ(b.length, c.length);
    // The view moves to the watched bytes and marks them.
    const QString shown = panel.Memory().toPlainText();
    // The first row begins at the watched address itself, not at a multiple of 16, so the whole
    // watched range lies in that row.
    EXPECT_TRUE(shown.startsWith(QString("%1").arg(c.offset, 8, 16, QChar('0')).toUpper())) << shown.toStdString();
    // Each watched byte is followed by one exclamation mark, so score:4 must give four of them in
    // the first row and esp:2 two.
    EXPECT_EQ(shown.section('\n', 0, 0).count('!'), static_cast<qsizetype>(c.length)) << shown.toStdString();
  }
  // A name that can't be resolved must leave the list empty and give its reason in the status, as
  // the breakpoint field does.
  rig.player.dbg.Clear();
  panel.MemoryAddress().setText("nosuch");
  panel.WatchButton().click();
  EXPECT_TRUE(rig.player.dbg.List().empty());
  EXPECT_TRUE(panel.Status().text().contains("no such data address, symbol or register: nosuch"))
      << panel.Status().text().toStdString();
}

// The steps build on each other: four breakpoints are set, then taken away one at a time from the
// top, and each check relies on the order in which they were entered.
TEST(DebuggerPanel, TheListsKeysAndMenuRemoveBreakpoints) {
  test::DesktopRig rig(std::string(DEBUGGEE_DIR) + "/debuggee.bin");
  DebuggerPanel& panel = OpenPaused(rig);
  const uint32_t addPoints = CodeSymbol(rig, "add_points");
  // Puts the function on row 0, so that cell (0, 0) is its margin mark in all the checks that
  // follow.
  Enter(panel.CodeAddress(), "add_points");
  ASSERT_EQ(panel.RowAddress(0), addPoints);
  QTableWidget& code = panel.Disassembly();
  for (const char* entry : {"code add_points", "watch score:4", "api 0x118", "code main"})
    Enter(panel.BreakpointEntry(), entry);
  // The second code breakpoint, at main, is there to be the last one left for the removal of all.
  ASSERT_EQ(rig.player.dbg.List().size(), 4u) << panel.Status().text().toStdString();
  EXPECT_EQ(code.item(0, 0)->text(), QString("\u25CF")) << "a code breakpoint from the field is marked";

  // Written again while switched off, a breakpoint is switched on, not set twice.
  panel.Breakpoints().item(0)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(code.item(0, 0)->text(), QString()) << "a switched-off breakpoint keeps its mark";
  Enter(panel.BreakpointEntry(), "code add_points");
  ASSERT_EQ(rig.player.dbg.List().size(), 4u);
  EXPECT_TRUE(rig.player.dbg.List()[0].enabled);
  EXPECT_EQ(code.item(0, 0)->text(), QString("\u25CF"));

  QListWidget& list = panel.Breakpoints();
  // Looks a menu entry up by its text among the list's own actions, so the menu need not be
  // opened. A missing entry gives null, which is why the callers assert before they trigger it.
  const auto action = [&](const QString& text) -> QAction* {
    for (QAction* a : list.actions())
      if (a->text() == text) return a;
    ADD_FAILURE() << "no context menu entry " << text.toStdString();
    return nullptr;
  };
  // The kinds in list order show which breakpoint went, where a count would only show that one
  // did.
  const auto kinds = [&] {
    std::vector<BreakKind> left;
    for (const Breakpoint& b : rig.player.dbg.List()) left.push_back(b.kind);
    return left;
  };
  // The keys act on the current row, so it is set once here; later removals rely on the selection
  // the list makes itself.
  list.setCurrentRow(0);
  QTest::keyClick(&list, Qt::Key_Delete);
  EXPECT_EQ(kinds(), (std::vector{BreakKind::Watch, BreakKind::Api, BreakKind::Code}));
  EXPECT_EQ(code.item(0, 0)->text(), QString()) << "the mark of the removed breakpoint stays";
  EXPECT_EQ(list.count(), 3);
  // The next one is selected, so that the keys go on removing.
  QTest::keyClick(&list, Qt::Key_Backspace);
  EXPECT_EQ(kinds(), (std::vector{BreakKind::Api, BreakKind::Code}));
  ASSERT_NE(action("Remove"), nullptr);
  // At this point Api is selected, the list having gone from Watch, Api, Code to Api, Code, so
  // only the breakpoint at main remains.
  action("Remove")->trigger();
  EXPECT_EQ(kinds(), (std::vector{BreakKind::Code}));
  ASSERT_NE(action("Remove all"), nullptr);
  action("Remove all")->trigger();
  EXPECT_TRUE(rig.player.dbg.List().empty());
  EXPECT_EQ(list.count(), 0);
  // With nothing left to remove, the entry has to be greyed out.
  EXPECT_FALSE(action("Remove all")->isEnabled());
}

}  // namespace
}  // namespace zavik
