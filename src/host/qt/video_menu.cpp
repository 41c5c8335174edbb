/*
 * Drives a video capture from a checkable menu action and the console's tick timer. Toggle either
 * stops the recording or opens the file dialog, whose answer goes to Start; from then on AfterTick
 * feeds the capture until Stop or an error. Start and Stop return their error as text, and the
 * menu paths show it through Warn.
 */
#include "host/qt/video_menu.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <cstdlib>

#include "host/qt/dialogs.h"

namespace zavik {

VideoCommands::VideoCommands(const System& player, QTimer& tick, std::function<int()> zoom, QWidget& parent)
    : QObject(&parent), capture_(player), zoom_(std::move(zoom)), parent_(parent), action_(new QAction(this)) {
  action_->setText(tr("Record &video…"));
  action_->setObjectName(QStringLiteral("RecordVideoToggle"));
  action_->setCheckable(true);
  connect(action_, &QAction::triggered, this, &VideoCommands::Toggle);
  // Connected for the object's whole life; AfterTick returns at once when nothing is being
  // recorded.
  connect(&tick, &QTimer::timeout, this, &VideoCommands::AfterTick);
}

// Finishes a recording still under way; action_ is a child, deleted only later by the QObject
// base, so Stop may still uncheck it.
VideoCommands::~VideoCommands() { Stop(); }

std::string VideoCommands::Start(const QString& path) {
  const std::string error = capture_.Start(QFile::encodeName(path).toStdString(), zoom_());
  // The check is read back from the capture, so it shows whether recording really began.
  action_->setChecked(capture_.Recording());
  return error;
}

std::string VideoCommands::Stop() {
  const std::string error = capture_.Stop();
  action_->setChecked(false);
  return error;
}

void VideoCommands::Toggle() {
  // The item's check follows the recording, not the click.
  action_->setChecked(capture_.Recording());
  // Qt has flipped the check before triggered arrives, so the decision rests on the capture.
  // setChecked does not emit triggered, so this slot is not entered again.
  if (capture_.Recording()) {
    if (const std::string error = Stop(); !error.empty()) Warn(error);
    return;
  }
  // Asked once the menu has closed: the dialog is modal.
  QTimer::singleShot(0, this, &VideoCommands::AskAndStart);
}

void VideoCommands::AskAndStart() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
  const QString name = QStringLiteral("zavik-%1.mp4").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")));
  QFileDialog dialog(&parent_, tr("Record video"), QDir(folder).filePath(name),
                     tr("MP4 video (*.mp4);;WebM video (*.webm);;GIF animation (*.gif)"));
  dialog.setObjectName(QStringLiteral("VideoDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without an extension gets this one: "demo" becomes "demo.mp4".
  dialog.setDefaultSuffix(QStringLiteral("mp4"));
  if (std::getenv("ZAVIK_TEST")) dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  if (const std::string error = Start(dialog.selectedFiles().first()); !error.empty()) Warn(error);
}

void VideoCommands::AfterTick() {
  if (!capture_.Recording()) return;
  const std::string error = capture_.AfterTick();
  if (error.empty()) return;
  // The error is copied into the lambda because it outlives this call; with this object as
  // context, the box is dropped if the object goes first.
  action_->setChecked(false);
  // The box is modal: shown once the timer's signal has returned.
  QTimer::singleShot(0, this, [this, error] { Warn(error); });
}

void VideoCommands::Warn(const std::string& error) {
  QMessageBox box(QMessageBox::Warning, QString::fromLatin1(DialogTitle),
                  tr("The video was not recorded: %1").arg(QString::fromStdString(error)), QMessageBox::Ok, &parent_);
  box.setObjectName(QStringLiteral("VideoError"));
  // Plain text, so that a "<" in the error or a path is shown as it is and not read as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace zavik
