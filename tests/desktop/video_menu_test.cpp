// File > Record video… in-process: the item asks for the file, records a picture a tick at
// the desktop's zoom until it is chosen again, and a file it cannot make is a warning.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "desktop_rig.h"
#include "display/surface.h"
#include "host/qt/desktop_commands.h"
#include "host/qt/video_menu.h"
#include "host/qt/zoom.h"
#include "media/video_capture.h"
#include "support/decoded_video.h"
#include "support/testkit.h"

namespace zavik::test {
namespace {

// Types `path` into the next file dialog and accepts it; then `next`, if given, answers
// the modal widget after it.
void AnswerNextFileDialog(const QString& path, const std::function<void(QWidget&)>& next = {}) {
  AnswerNextModal([path, next](QWidget& modal) {
    auto* dialog = qobject_cast<QFileDialog*>(&modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), QStringLiteral("VideoDialog"));
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(path);
    static_cast<QDialog*>(dialog)->accept();
    if (next) AnswerNextModal(next);
  });
}

class RecordVideo : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig_.desktop.Start());
    ASSERT_TRUE(DesktopRig::RunUntil([this] { return LowestOpenWindow(rig_.player) != nullptr; }));
    commands_ = rig_.console().findChild<VideoCommands*>();
    ASSERT_NE(commands_, nullptr);
    item_ = rig_.console().findChild<QAction*>(QStringLiteral("RecordVideo"));
    ASSERT_NE(item_, nullptr);
    ASSERT_TRUE(rig_.console().FileMenu().actions().contains(item_));
  }

  DesktopRig rig_{Guest("signals_all")};
  VideoCommands* commands_ = nullptr;
  QAction* item_ = nullptr;
};

TEST_F(RecordVideo, TheItemRecordsAPictureATickAtTheDesktopsZoomUntilChosenAgain) {
  rig_.desktop.Commands().SetZoom(Zoom::Clamped(2));
  const std::string path = TempDir("video") + "/desktop.gif";
  AnswerNextFileDialog(QString::fromStdString(path));
  item_->trigger();
  ASSERT_TRUE(DesktopRig::RunUntil([this] { return commands_->Recording(); }));
  EXPECT_TRUE(item_->isChecked());
  ASSERT_TRUE(DesktopRig::RunUntil([this] { return commands_->Ticks() >= 25; }));
  item_->trigger();
  EXPECT_FALSE(commands_->Recording());
  EXPECT_FALSE(item_->isChecked());

  const int64_t ticks = commands_->Ticks();
  const DecodedVideo v = DecodeVideo(path, {ticks - 1});
  ASSERT_EQ(v.error, "");
  EXPECT_EQ(v.pictures, ticks);
  const Surface& window = *LowestOpenWindow(rig_.player);
  ASSERT_EQ(v.width, 2 * window.Width());
  ASSERT_EQ(v.height, 2 * window.Height());
  // The guest draws nothing more without input: the last picture is the window now.
  long differing = 0;
  const std::vector<uint32_t>& last = v.kept.at(ticks - 1);
  for (int y = 0; y < v.height; ++y)
    for (int x = 0; x < v.width; ++x)
      differing += last[static_cast<size_t>(y) * static_cast<size_t>(v.width) + static_cast<size_t>(x)] !=
                   (window.Row(y / 2)[x / 2] | 0xFF000000u);
  EXPECT_EQ(differing, 0);
}

TEST_F(RecordVideo, AFileThatCannotBeMadeIsAWarningAndTheProgramGoesOn) {
  const std::string path = TempDir("video") + "/desktop.avi";
  QString warning;
  AnswerNextFileDialog(QString::fromStdString(path), [&warning](QWidget& modal) {
    auto* box = qobject_cast<QMessageBox*>(&modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectName(), QStringLiteral("VideoError"));
    warning = box->text();
    box->accept();
  });
  item_->trigger();
  ASSERT_TRUE(DesktopRig::RunUntil([&warning] { return !warning.isEmpty(); }));
  EXPECT_TRUE(warning.contains(QStringLiteral("a video's name ends in .mp4, .webm or .gif"))) << warning.toStdString();
  EXPECT_FALSE(commands_->Recording());
  EXPECT_FALSE(item_->isChecked());
  EXPECT_FALSE(rig_.player.Ended());
}

}  // namespace
}  // namespace zavik::test
