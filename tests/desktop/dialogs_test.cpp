// Message boxes and the file dialog, answered in-process through the active modal widget.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "desktop_rig.h"
#include "host/qt/file_filter.h"
#include "support/testkit.h"

namespace zavik::test {
namespace {

// What one box showed. The buttons are appended, not replaced, so a record used for a second box
// holds the buttons of both.
struct BoxSeen {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QList<QMessageBox::StandardButton> buttons;
  Qt::TextFormat format = Qt::AutoText;
};

// Answers the next message box with `press` and records what it showed.
void PressInNextBox(QMessageBox::StandardButton press, BoxSeen& seen) {
  // This runs after the function has returned: `press` is copied, while `seen` is a reference and
  // must live until the box has been answered.
  AnswerNextModal([press, &seen](QWidget& modal) {
    auto* box = qobject_cast<QMessageBox*>(&modal);
    ASSERT_NE(box, nullptr);
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.format = box->textFormat();
    for (QAbstractButton* b : box->buttons()) seen.buttons << box->standardButton(b);
    // The click comes last because it ends the modal call. `press` must be a button the box has,
    // or button() returns null.
    box->button(press)->click();
  });
}

TEST(MessageBox, YesNoBoxAnswersWithTheButtonPressed) {
  QtHost host;
  for (const bool yes : {true, false}) {
    // A new record for each pass, so that the count of two buttons below is of this box alone.
    BoxSeen seen;
    // Armed before the call: MessageBox blocks until the box is answered, so nothing after it
    // could press a button.
    PressInNextBox(yes ? QMessageBox::Yes : QMessageBox::No, seen);
    const bool answer = host.MessageBox("ウィンドウの拡張オープンには現在対応していません。\r\n無視しますか?",
                                        BoxIcon::Exclamation, BoxButtons::YesNo);
    EXPECT_EQ(answer, yes);
    EXPECT_EQ(seen.title, "zavik");
    // The CR LF passed in reaches the box as a single LF.
    EXPECT_EQ(seen.text, QString::fromUtf8("ウィンドウの拡張オープンには現在対応していません。\n無視しますか?"));
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.buttons.size(), 2);
    EXPECT_TRUE(seen.buttons.contains(QMessageBox::Yes));
    EXPECT_TRUE(seen.buttons.contains(QMessageBox::No));
  }
}

TEST(MessageBox, OkBoxShowsItsTextAsPlainText) {
  QtHost host;
  BoxSeen seen;
  PressInNextBox(QMessageBox::Ok, seen);
  EXPECT_TRUE(host.MessageBox("<b>README.TXT</b>が見つかりません", BoxIcon::Information, BoxButtons::Ok));
  EXPECT_EQ(seen.text, QString::fromUtf8("<b>README.TXT</b>が見つかりません"));
  // text() returns the tags unchanged whether or not Qt renders them; only the format shows that
  // the user sees them literally.
  EXPECT_EQ(seen.format, Qt::PlainText);
  EXPECT_EQ(seen.icon, QMessageBox::Information);
  EXPECT_EQ(seen.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});

  PressInNextBox(QMessageBox::Ok, seen);
  EXPECT_TRUE(host.MessageBox("強制終了されます。", BoxIcon::None, BoxButtons::Ok));
  // The buttons are not compared here: `seen` is used again, and its list now holds Ok twice.
  EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
}

TEST(NameFilters, TurnsPairsIntoQtFilters) {
  // The input alternates descriptions and pattern lists, divided by "|". In the "Data" row the
  // blanks around the patterns and the empty entry between the semicolons are dropped, leaving
  // "*.dat *.bak". "*.*" becomes "*", since as a Qt wildcard it would match only names with a dot.
  const struct {
    std::string filter;
    QStringList expected;
  } cases[] = {
      {"ZAVIK実行ファイル(*.bin,*.org)|*.bin;*.org|すべてのファイル(*.*)|*.*|",
       {QString::fromUtf8("ZAVIK実行ファイル(*.bin,*.org) (*.bin *.org)"), QString::fromUtf8("すべてのファイル(*.*) (*)")}},
      {"Text|*.txt", {"Text (*.txt)"}},            // the last "|" may be missing
      {"Data| *.dat ; ;*.bak |", {"Data (*.dat *.bak)"}},
      {"Any||", {"Any (*)"}},                      // an empty pattern list matches all
      {"Text|*.txt|Lonely", {"Text (*.txt)"}},     // a description without patterns
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(NameFilters(c.filter), c.expected) << c.filter;
}

struct DialogSeen {
  QString title;
  QStringList filters;
  QString selectedFilter;
  QString suffix;
  // Starts as true, so that a test expecting Qt's own dialog fails if no dialog was recorded.
  bool native = true;
};

// Answers the next file dialog: records it, then picks `path` (or cancels when empty).
void AnswerNextFileDialog(const QString& path, DialogSeen& seen) {
  AnswerNextModal([path, &seen](QWidget& modal) {
    auto* dialog = qobject_cast<QFileDialog*>(&modal);
    ASSERT_NE(dialog, nullptr);
    seen.title = dialog->windowTitle();
    seen.filters = dialog->nameFilters();
    seen.selectedFilter = dialog->selectedNameFilter();
    seen.suffix = dialog->defaultSuffix();
    seen.native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
    // An empty path stands for the user's cancel, so a test cannot use it to try an empty name.
    if (path.isEmpty()) {
      dialog->reject();
      return;
    }
    // Typed into the name field, as a user would.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // The field is found by the object name it has inside Qt's own dialog; a native dialog offers
    // no such child.
    ASSERT_NE(name, nullptr);
    name->setText(path);
    // QFileDialog makes accept() protected, while QDialog has it public. The call is virtual, so
    // the file dialog's own checks and its default suffix still apply.
    static_cast<QDialog*>(dialog)->accept();  // the Open button
  });
}

TEST(FileDialog, ChoosingTheImageAtStartUp) {
  // zavik started without an image asks for one.
  DesktopRig rig("");
  DialogSeen seen;
  const std::string image = Guest("count_then_break");
  AnswerNextFileDialog(QString::fromStdString(image), seen);
  // The dialog opens inside Start, which returns only after the answer armed above has chosen the
  // image.
  ASSERT_TRUE(rig.desktop.Start());
  EXPECT_EQ(seen.title, QString::fromUtf8("zavik:ファイルの読み込み"));
  ASSERT_EQ(seen.filters.size(), 4);
  EXPECT_EQ(seen.selectedFilter, seen.filters[0]);
  EXPECT_TRUE(seen.filters[0].endsWith("(*.bin *.org)"));
  EXPECT_TRUE(seen.filters[3].endsWith("(*)"));
  EXPECT_EQ(seen.suffix, "bin");
  EXPECT_FALSE(seen.native);
  EXPECT_EQ(rig.player.sh.ImagePath, image);
  EXPECT_GT(rig.player.cpu.CodeMemory.size, 24u);
}

TEST(FileDialog, ATypedNameWithoutExtensionGetsBin) {
  QtHost host;
  DialogSeen seen;
  const std::string image = Guest("count_then_break");
  // Cuts the four characters of ".bin", so the name typed is ".../count_then_break"; the dialog
  // must add the suffix for the result to equal `image` again.
  std::string stem = image.substr(0, image.size() - 4);
  AnswerNextFileDialog(QString::fromStdString(stem), seen);
  std::string error;
  const auto chosen = host.ChooseFile("", "ZAVIK|*.bin|", error);
  // The empty title passed to ChooseFile comes out as the program's name.
  EXPECT_EQ(seen.title, "zavik");
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, image);
  EXPECT_TRUE(error.empty());
}

TEST(FileDialog, CancelAtStartUpEndsAtOnce) {
  DesktopRig rig("");
  DialogSeen seen;
  // A value that is no exit status here, so the check for 1 proves that the callback ran.
  int endedWith = -1;
  // Set before Start, because the cancel ends the player within that call.
  rig.host.onEnded = [&](int status) { endedWith = status; };
  AnswerNextFileDialog(QString(), seen);
  EXPECT_FALSE(rig.desktop.Start());
  EXPECT_TRUE(rig.player.Ended());
  EXPECT_EQ(rig.player.ExitStatus(), 1);
  EXPECT_EQ(endedWith, 1);
  EXPECT_FALSE(rig.console().isVisible());
}

}  // namespace
}  // namespace zavik::test

namespace zavik::test {
namespace {

TEST(EndingBox, TheReasonOfAnEndAtOnceIsTheBoxsDetails) {
  // 64 bytes of "x": the file exists and can be read, so it is refused for its content.
  const std::string notImage = TempFile("plain.bin", std::string(64, 'x'));
  const struct {
    const char* name;
    std::string image;
    const char* text;     // the box as specified
    const char* details;  // found in the details
  } cases[] = {
      {"an unsupported encoding", Guest("unsupported_boxed"), "5", "unsupported instruction F7 E9"},
      {"not an image", notImage, "ZAVIK実行ファイルではありません", "not a ZAVIK executable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DesktopRig rig(c.image);
    QString text, details;
    // The locals are captured by reference, which holds because the box is answered within this
    // pass, in Start or in the wait after it.
    AnswerNextModal([&](QWidget& modal) {
      auto* box = qobject_cast<QMessageBox*>(&modal);
      ASSERT_NE(box, nullptr);
      text = box->text();
      details = box->detailedText();
      box->accept();
    });
    // An image may be refused in Start itself, or start and end only once the guest runs; both
    // ways lead to the same checks.
    if (rig.desktop.Start()) {
      ASSERT_TRUE(DesktopRig::RunUntil([&] { return rig.player.Ended(); }));
    }
    EXPECT_EQ(rig.player.ExitStatus(), 1);
    EXPECT_EQ(text, QString::fromUtf8(c.text));
    EXPECT_TRUE(details.contains(QString::fromUtf8(c.details))) << details.toStdString();
    // The details are exactly the player's end reason, not just a text containing the expected
    // words.
    EXPECT_EQ(details.toStdString(), rig.player.EndReason());
  }
}

}  // namespace
}  // namespace zavik::test
