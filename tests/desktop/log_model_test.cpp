// The Log's list model: newest line on top, batched announcements, emptying.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>

#include "host/qt/log_model.h"

namespace zavik {
namespace {

QStringList Rows(const LogModel& model) {
  QStringList rows;
  for (int r = 0; r < model.rowCount(); ++r) rows << model.index(r).data().toString();
  return rows;
}

TEST(LogModel, ShowsNewestLineFirstOnceFlushed) {
  zavik::Log log;
  log.Prepend("old");
  LogModel model(log);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(Rows(model), QStringList{"old"});

  log.Prepend("first\r\nsecond");
  log.Prepend("newest");
  // Until the batch is announced the view keeps what it knows.
  EXPECT_EQ(Rows(model), QStringList{"old"});
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  model.Flush();
  ASSERT_EQ(inserted.count(), 1);
  EXPECT_EQ(inserted[0][1].toInt(), 0);
  EXPECT_EQ(inserted[0][2].toInt(), 2);
  EXPECT_EQ(Rows(model), (QStringList{"newest", "first", "second", "old"}));
}

TEST(LogModel, FlushesByItselfWhenTheEventLoopRuns) {
  zavik::Log log;
  LogModel model(log);
  for (int i = 0; i < 1000; ++i) log.Prepend("line " + std::to_string(i));
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  QCoreApplication::processEvents();
  EXPECT_EQ(inserted.count(), 1);
  ASSERT_EQ(model.rowCount(), 1000);
  EXPECT_EQ(model.index(0).data().toString(), "line 999");
  EXPECT_EQ(model.index(999).data().toString(), "line 0");
}

TEST(LogModel, AnnouncesNothingWhileNotLive) {
  zavik::Log log;
  LogModel model(log);
  model.SetLive(false);
  log.Prepend("unseen");
  QCoreApplication::processEvents();
  EXPECT_EQ(model.rowCount(), 0);
  model.SetLive(true);
  EXPECT_EQ(Rows(model), QStringList{"unseen"});
}

TEST(LogModel, EmptyingResetsEvenWithLinesPending) {
  zavik::Log log;
  LogModel model(log);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  log.Prepend("a");
  model.Flush();
  log.Prepend("b");
  log.Clear();
  EXPECT_EQ(model.rowCount(), 0);
  model.Flush();
  EXPECT_EQ(model.rowCount(), 0);
  log.Prepend("");  // an empty entry is one empty line
  model.Flush();
  EXPECT_EQ(Rows(model), QStringList{""});
}

QStringList Lines(const zavik::Log& log) {
  QStringList lines;
  for (size_t r = 0; r < log.LineCount(); ++r) lines << QString::fromStdString(log.Line(r));
  return lines;
}

// Past the log's ceiling the oldest rows go at the bottom and the note row takes their
// place; rows not yet announced may have gone before they were ever shown.
TEST(LogModel, FollowsTheOldestEntriesGivingWay) {
  struct Case {
    const char* name;
    int before, after;  // comparisons announced, then prepended before the next flush
    bool live;
  } cases[] = {
      {"shown rows give way", 3000, 3000, true},
      {"the note row already shown", 6000, 3000, true},
      {"rows never shown give way", 0, 9000, true},
      {"hidden all along", 0, 9000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zavik::Log log(64 << 10);
    LogModel model(log);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetLive(c.live);
    for (int i = 0; i < c.before; ++i) log.PrependComparison(i, 0, i);
    model.Flush();
    for (int i = 0; i < c.after; ++i) log.PrependComparison(c.before + i, 0, i);
    ASSERT_GT(log.DroppedEntries(), 0u);
    model.SetLive(true);
    EXPECT_EQ(Rows(model), Lines(log));
    EXPECT_EQ(model.index(model.rowCount() - 1).data().toString().toStdString(), log.DropNote());
  }
}

TEST(LogModel, LetsTheLogGoWhenDestroyed) {
  zavik::Log log;
  { LogModel model(log); }
  log.Prepend("after");  // must not reach the destroyed model
  EXPECT_EQ(log.LineCount(), 1u);
}

}  // namespace
}  // namespace zavik
