#include "host/qt/desktop_commands.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <cstdlib>

#include "console/system.h"
#include "core/cpu.h"
#include "host/qt/dialogs.h"
#include "host/qt/emu.h"
#include "host/qt/qt_host.h"
#include "host/qt/snapshot_menu.h"
#include "host/qt/surface_image.h"
#include "host/qt/video_menu.h"
#include "host/qt/zavik_win.h"
#include "host/qt/zoom.h"
#include "session/input.h"
#include "session/run_control.h"
#include "shell/shell.h"
#include "shell/state.h"

namespace zavik {

namespace {

bool UseQtDialogs() { return std::getenv("ZAVIK_TEST") != nullptr; }

// Where a window stands on the screen and how large it is, in surface pixels.
QRect PlaceOf(const ZavikWin& window) { return QRect(window.Zoom().ToSurface(window.pos()), window.ClientSize()); }

QString ZoomText(int factor) { return QStringLiteral("%1x").arg(factor); }

}  // namespace

bool IsZavikImage(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile()) return false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = file.read(12);
  if (head.size() < 12) return false;
  const QByteArray signature = head.mid(8, 4);
  return signature == "KEME" || signature == "ZAVI";
}

DesktopCommands::DesktopCommands(QtHost& host, System& player, Emu& console)
    : host_(host), player_(player), console_(console) {
  host_.SetZoom(settings_.Zoom());
  BuildFileMenu(console_.FileMenu());
  BuildRunMenu(console_.RunMenu());
  BuildViewMenu(console_.ViewMenu());
  BuildHelpMenu(console_.HelpMenu());
  host_.AddTitleMenuBuilder([this](QMenu& menu, ZavikWin& window) { BuildTitleMenu(menu, window); });
  // A drop opens the file once the drop's own event has returned: the reload lets the
  // window it was dropped on go.
  auto dropped = [this](const QString& path) {
    QTimer::singleShot(0, this, [this, path] { OpenImage(path); });
  };
  console_.onDropImage = dropped;
  host_.onDropFile = dropped;
}

void DesktopCommands::Started() {
  if (!player_.Ended() && !player_.sh.ChosenImage.empty())
    settings_.AddRecent(QFile::decodeName(player_.sh.ChosenImage.c_str()));
}

void DesktopCommands::BuildFileMenu(QMenu& menu) {
  QAction* open = menu.addAction(tr("&Open image…"), this, &DesktopCommands::AskForImage);
  open->setObjectName(QStringLiteral("OpenImage"));
  open->setShortcut(QKeySequence::Open);
  recentMenu_ = menu.addMenu(tr("Open &Recent"));
  recentMenu_->setObjectName(QStringLiteral("RecentMenu"));
  connect(recentMenu_, &QMenu::aboutToShow, this, &DesktopCommands::FillRecentMenu);
  FillRecentMenu();
  QAction* reload = menu.addAction(tr("Re&load"), this, &DesktopCommands::Reload);
  reload->setObjectName(QStringLiteral("Reload"));
  reload->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  menu.addSeparator();
  QAction* shot = menu.addAction(tr("Save &screenshot…"), this, &DesktopCommands::AskForScreenshot);
  shot->setObjectName(QStringLiteral("SaveScreenshot"));
  shot->setShortcut(QKeySequence(Qt::Key_Print));
  AddRecordVideoItem(menu, player_, console_.Timer1(), [this] { return host_.Zoom().Factor(); }, console_);
  menu.addSeparator();
  QAction* quit = menu.addAction(tr("&Quit"), this, [this] {
    if (!player_.Ended()) SendInput(player_, {.kind = InputKind::CloseConsole});
  });
  quit->setObjectName(QStringLiteral("Quit"));
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

void DesktopCommands::FillRecentMenu() {
  recentMenu_->clear();
  const QStringList recent = settings_.Recent();
  for (int i = 0; i < recent.size(); ++i) {
    const QString path = recent[i];
    QAction* item = recentMenu_->addAction(QStringLiteral("&%1 %2").arg((i + 1) % 10).arg(path));
    item->setObjectName(QStringLiteral("Recent%1").arg(i));
    connect(item, &QAction::triggered, this, [this, path] { OpenImage(path); });
  }
  recentMenu_->addSeparator();
  QAction* clear = recentMenu_->addAction(tr("&Clear list"), this, [this] { settings_.ClearRecent(); });
  clear->setObjectName(QStringLiteral("ClearRecent"));
  clear->setEnabled(!recent.isEmpty());
}

void DesktopCommands::BuildRunMenu(QMenu& menu) {
  pauseAction_ = menu.addAction(tr("&Pause"), this, &DesktopCommands::TogglePause);
  pauseAction_->setObjectName(QStringLiteral("Pause"));
  pauseAction_->setShortcuts({QKeySequence(Qt::Key_F5), QKeySequence(Qt::Key_Pause)});
  // The item names what it will do: the "emu" toggle may change from the guest's side.
  connect(&menu, &QMenu::aboutToShow, this, [this] {
    pauseAction_->setText(player_.run.Running() ? tr("&Pause") : tr("&Continue"));
  });
  QAction* step = menu.addAction(tr("&Step one instruction"), this, &DesktopCommands::StepOne);
  step->setObjectName(QStringLiteral("Step"));
  step->setShortcut(QKeySequence(Qt::Key_F10));
  menu.addAction(tr("Wait for debugger…"), this, [this] {
    if (waitForDebugger) waitForDebugger();
  });
  menu.addSeparator();
  QAction* reset = menu.addAction(tr("&Reset"), this, &DesktopCommands::Reset);
  reset->setObjectName(QStringLiteral("Reset"));
  reset->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
}

void DesktopCommands::BuildViewMenu(QMenu& menu) {
  QMenu* zoom = menu.addMenu(tr("&Zoom"));
  zoom->setObjectName(QStringLiteral("ZoomMenu"));
  zoomGroup_ = new QActionGroup(this);
  for (int z = Zoom::Min; z <= Zoom::Max; ++z) {
    QAction* item = zoom->addAction(QStringLiteral("&") + ZoomText(z));
    item->setObjectName(QStringLiteral("Zoom%1").arg(z));
    item->setCheckable(true);
    item->setChecked(z == host_.Zoom().Factor());
    item->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | static_cast<Qt::Key>(Qt::Key_0 + z)));
    item->setActionGroup(zoomGroup_);
    connect(item, &QAction::triggered, this, [this, z] { SetZoom(Zoom::Clamped(z)); });
  }
}

void DesktopCommands::BuildHelpMenu(QMenu& menu) {
  QAction* about = menu.addAction(tr("&About zavik"), this, &DesktopCommands::ShowAbout);
  about->setObjectName(QStringLiteral("About"));
}

void DesktopCommands::BuildTitleMenu(QMenu& menu, ZavikWin&) {
  QMenu* zoom = menu.addMenu(tr("Zoom"));
  for (int z = Zoom::Min; z <= Zoom::Max; ++z) {
    QAction* item = zoom->addAction(ZoomText(z));
    item->setObjectName(QStringLiteral("TitleZoom%1").arg(z));
    item->setCheckable(true);
    item->setChecked(z == host_.Zoom().Factor());
    connect(item, &QAction::triggered, this, [this, z] { SetZoom(Zoom::Clamped(z)); });
  }
  QAction* shot = menu.addAction(tr("Save screenshot…"));
  shot->setObjectName(QStringLiteral("TitleScreenshot"));
  // Asked once the menu has closed: the dialog is modal.
  connect(shot, &QAction::triggered, this, [this] { QTimer::singleShot(0, this, &DesktopCommands::AskForScreenshot); });
  QAction* console = menu.addAction(tr("Console"));
  console->setObjectName(QStringLiteral("TitleConsole"));
  console->setCheckable(true);
  console->setChecked(host_.ConsoleVisible());
  connect(console, &QAction::triggered, this, [this](bool on) { host_.SetConsoleVisible(on); });
}

bool DesktopCommands::OpenImage(const QString& path) {
  if (player_.Ended()) return false;
  if (!IsZavikImage(path)) {
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(DialogTitle),
                    tr("%1 is not a ZAVIK image: the running program goes on.").arg(path), QMessageBox::Ok,
                    &console_);
    box.setObjectName(QStringLiteral("NotAnImage"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return false;
  }
  settings_.AddRecent(path);
  UseImage(player_, QFile::encodeName(path).toStdString());
  Reset();
  return !player_.Ended();
}

void DesktopCommands::Reload() {
  if (player_.Ended() || player_.sh.ChosenImage.empty()) return;
  UseImage(player_, player_.sh.ChosenImage);
  Reset();
}

void DesktopCommands::Reset() {
  if (!player_.Ended()) SendInput(player_, {.kind = InputKind::Toggle, .code = TReset, .on = true});
}

void DesktopCommands::TogglePause() {
  if (!player_.Ended()) SendInput(player_, {.kind = InputKind::Toggle, .code = TEmu, .on = !player_.run.Running()});
}

// "step" on and "emu" on: the next tick runs one instruction and pauses again.
void DesktopCommands::StepOne() {
  if (player_.Ended()) return;
  if (!player_.run.StepMode()) SendInput(player_, {.kind = InputKind::Toggle, .code = TStep, .on = true});
  if (!player_.Ended() && !player_.run.Running()) SendInput(player_, {.kind = InputKind::Toggle, .code = TEmu, .on = true});
}

void DesktopCommands::SetZoom(Zoom zoom) {
  host_.SetZoom(zoom);
  settings_.SetZoom(zoom);
  for (QAction* item : zoomGroup_->actions())
    if (item->objectName() == QStringLiteral("Zoom%1").arg(zoom.Factor())) item->setChecked(true);
}

QImage DesktopCommands::Screenshot() const {
  std::vector<const ZavikWin*> shown;
  QRect bounds;
  for (const ZavikWin* window : host_.Windows()) {
    if (!window->isVisible()) continue;
    shown.push_back(window);
    bounds = bounds.united(PlaceOf(*window));
  }
  if (shown.empty()) return {};
  if (shown.size() == 1) {
    const QImage image = SurfaceImage(shown.front()->Scr());
    return image.copy(QRect(QPoint(0, 0), shown.front()->ClientSize()));
  }
  QImage picture(bounds.size(), QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  for (const ZavikWin* window : shown) {
    const QRect place = PlaceOf(*window);
    painter.drawImage(place.topLeft() - bounds.topLeft(), SurfaceImage(window->Scr()), QRect(QPoint(0, 0), place.size()));
  }
  return picture;
}

bool DesktopCommands::SaveScreenshot(const QString& path) const {
  const QImage picture = Screenshot();
  return !picture.isNull() && picture.save(path, "PNG");
}

void DesktopCommands::AskForScreenshot() {
  if (Screenshot().isNull()) {
    QMessageBox::information(&console_, QString::fromLatin1(DialogTitle), tr("No application window is shown."));
    return;
  }
  const QString stem = QFileInfo(QFile::decodeName(player_.sh.ChosenImage.c_str())).completeBaseName();
  QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
  const QString name = QStringLiteral("%1-%2.png")
                           .arg(stem.isEmpty() ? QStringLiteral("zavik") : stem,
                                QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")));
  QFileDialog dialog(&console_, tr("Save screenshot"), QDir(folder).filePath(name), tr("PNG images (*.png)"));
  dialog.setObjectName(QStringLiteral("ScreenshotDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("png"));
  if (UseQtDialogs()) dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().first();
  if (!SaveScreenshot(path))
    QMessageBox::warning(&console_, QString::fromLatin1(DialogTitle), tr("Cannot write %1.").arg(path));
}

void DesktopCommands::AskForImage() {
  const QString current = QFile::decodeName(player_.sh.ChosenImage.c_str());
  QFileDialog dialog(&console_, tr("Open image"), QFileInfo(current).absolutePath(),
                     tr("ZAVIK images (*.bin *.org);;All files (*)"));
  dialog.setObjectName(QStringLiteral("OpenDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (UseQtDialogs()) dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  OpenImage(dialog.selectedFiles().first());
}

QString DesktopCommands::AboutText() const {
  const QString font = player_.sh.FontBitmapPath.empty()
                           ? tr("no font bitmap was found: text is drawn in a substitute font")
                           : QFile::decodeName(player_.sh.FontBitmapPath.c_str());
  const QString data = player_.sh.FontBitmapPath.empty()
                           ? QString()
                           : QFileInfo(QFile::decodeName(player_.sh.FontBitmapPath.c_str())).absolutePath();
  return tr("zavik %1\n\n"
            "Runs applications written for ZAVIK, a small 32-bit x86 operating system.\n\n"
            "Image profile: %6\n\n"
            "%5\n\n"
            "Font bitmap: %2\n"
            "Data folder: %3\n\n"
            "Licences: the font bitmap is made from the misc-fixed 8x13 font, which is in the "
            "public domain (FONT-LICENSE in the data folder). Text is drawn in the IPA fonts "
            "(IPA Font License). Built with Qt %4 (LGPL 3).")
      .arg(QStringLiteral(ZAVIK_VERSION), font, data.isEmpty() ? tr("not found") : data,
           QString::fromLatin1(qVersion()), SnapshotCommands::RewindMemoryText(),
           QString::fromLatin1(ProfileName(player_.cpu.profile)));
}

void DesktopCommands::ShowAbout() {
  QMessageBox box(QMessageBox::Information, tr("About zavik"), AboutText(), QMessageBox::Ok, &console_);
  box.setObjectName(QStringLiteral("AboutBox"));
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace zavik
