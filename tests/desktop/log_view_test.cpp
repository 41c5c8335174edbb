// The console's log view keeps the user's place: scrolled away from the newest line, new
// lines do not move it; End or the Newest button return to the newest, which the view then
// follows. A selection stays on its lines while lines arrive, and Copy copies them.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

#include "host/qt/emu.h"
#include "host/qt/log_model.h"
#include "host/qt/log_view.h"
#include "session/player.h"
#include "support/testkit.h"

namespace zavik {
namespace {

struct LogViewRig : ::testing::Test {
  zavik::Log log;
  LogModel model{log};
  LogView view;
  void SetUp() override {
    for (int i = 0; i < 1000; ++i) log.Prepend("line " + std::to_string(i));
    view.setModel(&model);
    view.setUniformItemSizes(true);
    view.resize(404, 153);
    view.show();
    Settle();
  }
  void Settle() {
    model.Flush();
    QApplication::processEvents();
  }
  QString TopRow() const { return view.indexAt(QPoint(2, 2)).data().toString(); }
  void Arrive(int n) {
    static int next = 1000;
    for (int i = 0; i < n; ++i) log.Prepend("line " + std::to_string(next++));
    Settle();
  }
};

TEST_F(LogViewRig, AtTheNewestItFollowsNewLines) {
  ASSERT_TRUE(view.AtNewest());
  Arrive(5);
  EXPECT_EQ(TopRow().toStdString(), log.Line(0));
  EXPECT_FALSE(view.NewestButton().isVisible());
}

TEST_F(LogViewRig, ScrolledAwayNewLinesDoNotMoveIt) {
  struct Case {
    const char* name;
    int scrolledTo;  // rows below the newest
    int arriving;    // lines per batch
  } cases[] = {{"a few lines down", 3, 1}, {"far down", 600, 250}, {"at the oldest", 990, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view.ScrollToNewest();
    Settle();
    view.verticalScrollBar()->setValue(c.scrolledTo);
    Settle();
    const QString top = TopRow();
    ASSERT_FALSE(view.AtNewest());
    EXPECT_TRUE(view.NewestButton().isVisible());
    for (int batch = 0; batch < 3; ++batch) {
      Arrive(c.arriving);
      EXPECT_EQ(TopRow(), top);
    }
  }
}

TEST_F(LogViewRig, EndAndTheButtonReturnToTheNewest) {
  for (const bool useKey : {true, false}) {
    SCOPED_TRACE(useKey ? "End" : "button");
    view.verticalScrollBar()->setValue(200);
    Settle();
    Arrive(10);
    if (useKey) QTest::keyClick(&view, Qt::Key_End);
    else QTest::mouseClick(&view.NewestButton(), Qt::LeftButton);
    Settle();
    EXPECT_TRUE(view.AtNewest());
    EXPECT_EQ(TopRow().toStdString(), log.Line(0));
    EXPECT_FALSE(view.NewestButton().isVisible());
    Arrive(3);
    EXPECT_EQ(TopRow().toStdString(), log.Line(0));
  }
}

// In the console itself: rows selected while the guest writes stay selected on the same
// lines, and Copy puts exactly those lines on the clipboard.
TEST(LogViewInConsole, SelectionAndCopyHoldWhileLinesArrive) {
  HeadlessHost host;
  host.messages = nullptr;
  Player player(host, "zavik", "");
  Emu emu(player);
  emu.show();
  zavik::Log& log = player.con.Log;
  for (int i = 0; i < 100; ++i) log.Prepend("entry " + std::to_string(i));
  emu.LogLines().Flush();
  QListView& view = emu.Log();
  view.selectionModel()->select(QItemSelection(view.model()->index(10, 0), view.model()->index(12, 0)),
                                QItemSelectionModel::ClearAndSelect);
  for (int i = 100; i < 150; ++i) log.Prepend("entry " + std::to_string(i));
  emu.LogLines().Flush();
  QApplication::processEvents();
  QApplication::clipboard()->clear();
  ASSERT_FALSE(view.actions().isEmpty());
  view.actions().front()->trigger();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "entry 89\nentry 88\nentry 87");
}

}  // namespace
}  // namespace zavik
