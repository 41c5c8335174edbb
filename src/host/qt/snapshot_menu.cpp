#include "host/qt/snapshot_menu.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>

#include "console/system.h"
#include "core/cpu.h"
#include "host/qt/emu.h"
#include "host/qt/qt_host.h"
#include "host/qt/zavik_win.h"
#include "session/record.h"
#include "session/snapshot.h"
#include "shell/state.h"

namespace zavik {

namespace {

constexpr int QuickSlots = 9;
const char* const Title = "zavik";
const char* const StateFilter = "ZAVIK states (*.zst);;All files (*)";

// The in-memory states of rewind: without the log (which keeps its history), without
// reading module files, quickly compressed.
SaveOptions RewindOptions() { return {.withLog = false, .checkModuleFiles = false, .compression = 1}; }

QString Native(const std::string& s) { return QFile::decodeName(s.c_str()); }
std::string Local(const QString& s) { return QFile::encodeName(s).toStdString(); }

}  // namespace

SnapshotCommands::SnapshotCommands(QtHost& host, System& player, Emu& console)
    : host_(host), player_(player), console_(console) {
  BuildFileItems(console_.FileMenu());
  BuildRunItems(console_.RunMenu());
  // On the title bar's menu the state items go before its last item (the console's),
  // between separators.
  host_.AddTitleMenuBuilder([this](QMenu& menu, ZavikWin&) {
    QAction* const last = menu.actions().isEmpty() ? nullptr : menu.actions().back();
    if (last) menu.insertSeparator(last);
    auto add = [&menu, last](const QString& text, const char* name) {
      auto* action = new QAction(text, &menu);  // the menu owns it
      action->setObjectName(QString::fromLatin1(name));
      menu.insertAction(last, action);
      return action;
    };
    connect(add(tr("Save state…"), "TitleSaveState"), &QAction::triggered, this,
            [this] { QTimer::singleShot(0, this, &SnapshotCommands::AskToSave); });
    connect(add(tr("Load state…"), "TitleLoadState"), &QAction::triggered, this,
            [this] { QTimer::singleShot(0, this, &SnapshotCommands::AskToLoad); });
    AddSlotMenus(menu, last, false);
    connect(add(tr("Rewind"), "TitleRewind"), &QAction::triggered, this, [this] { WhenIdle([this] { Rewind(); }); });
    if (last) menu.insertSeparator(last);
  });
  // After each tick (this connection follows the console's own, which runs the tick).
  connect(&console_.Timer1(), &QTimer::timeout, this, &SnapshotCommands::AfterTick);
}

QString SnapshotCommands::RewindMemoryText() {
  return tr("Rewind keeps a state of each second for the last %1 seconds, in at most %2 MiB of memory.")
      .arg(RewindStates)
      .arg(RewindMemoryBound >> 20);
}

void SnapshotCommands::BuildFileItems(QMenu& menu) {
  menu.addSeparator();
  QAction* save = menu.addAction(tr("Save s&tate…"), this, [this] { WhenIdle([this] { AskToSave(); }); });
  save->setObjectName(QStringLiteral("SaveState"));
  save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  QAction* load = menu.addAction(tr("Load st&ate…"), this, [this] { WhenIdle([this] { AskToLoad(); }); });
  load->setObjectName(QStringLiteral("LoadState"));
  load->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  AddSlotMenus(menu, nullptr, true);
}

void SnapshotCommands::AddSlotMenus(QMenu& menu, QAction* before, bool shortcuts) {
  const QString prefix = shortcuts ? QString() : QStringLiteral("Title");
  auto* saves = new QMenu(tr("&Quick save"), &menu);  // the menu owns both
  saves->setObjectName(prefix + QStringLiteral("QuickSaveMenu"));
  menu.insertMenu(before, saves);
  auto* loads = new QMenu(tr("Quick l&oad"), &menu);
  loads->setObjectName(prefix + QStringLiteral("QuickLoadMenu"));
  menu.insertMenu(before, loads);
  for (int slot = 1; slot <= QuickSlots; ++slot) {
    QAction* save = saves->addAction(tr("Slot &%1").arg(slot), this, [this, slot] { WhenIdle([this, slot] { SaveSlot(slot); }); });
    save->setObjectName(prefix + QStringLiteral("QuickSave%1").arg(slot));
    QAction* load = loads->addAction(tr("Slot &%1").arg(slot), this, [this, slot] { WhenIdle([this, slot] { LoadSlot(slot); }); });
    load->setObjectName(prefix + QStringLiteral("QuickLoad%1").arg(slot));
    if (!shortcuts) continue;
    const auto digit = static_cast<Qt::Key>(Qt::Key_0 + slot);
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | digit));
    load->setShortcut(QKeySequence(Qt::CTRL | digit));
  }
  // A quick load names the slots that hold a state of this image.
  connect(loads, &QMenu::aboutToShow, this, [this, loads] {
    for (QAction* item : loads->actions()) {
      const int slot = item->objectName().right(1).toInt();
      item->setEnabled(QFileInfo::exists(SlotPath(slot)));
    }
  });
}

void SnapshotCommands::BuildRunItems(QMenu& menu) {
  menu.addSeparator();
  QAction* rewind = menu.addAction(tr("Re&wind"), this, [this] { WhenIdle([this] { Rewind(); }); });
  rewind->setObjectName(QStringLiteral("Rewind"));
  rewind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
}

void SnapshotCommands::WhenIdle(std::function<void()> action) {
  if (player_.Ended()) return;
  if (player_.Busy()) pending_.push_back(std::move(action));
  else action();
}

void SnapshotCommands::AfterTick() {
  // A tick skipped because the player was busy (the timer fired inside a yield).
  if (player_.Busy() || player_.Ended()) return;
  ++ticks_;
  std::vector<std::function<void()>> waiting = std::move(pending_);
  pending_.clear();
  for (auto& action : waiting)
    if (!player_.Ended() && !player_.Busy()) action();
  if (!player_.Ended() && RewindRing::Due(ticks_))
    ring_.Push(ticks_, SaveState(player_, {host_.TimeOfDay(), 0}, RewindOptions()));
}

void SnapshotCommands::Warn(const QString& text) {
  QMessageBox box(QMessageBox::Warning, QString::fromLatin1(Title), text, QMessageBox::Ok, &console_);
  box.setObjectName(QStringLiteral("StateWarning"));
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void SnapshotCommands::Note(const std::string& words) {
  // A recorded session cannot repeat a load or a rewind: the recording says where one was.
  if (auto* recorder = dynamic_cast<RecordingHost*>(&player_.host)) recorder->Note(words);
}

bool SnapshotCommands::SaveTo(const QString& path) {
  if (player_.Ended() || player_.Busy()) return false;
  std::string error;
  if (!WriteStateFile(Local(path), SaveState(player_, {host_.TimeOfDay(), 0}), error)) {
    Warn(tr("Cannot save the state: %1").arg(Native(error)));
    return false;
  }
  return true;
}

bool SnapshotCommands::Load(const std::vector<uint8_t>& bytes, const QString& what) {
  HostClock clock;
  LoadNotes notes;
  std::string error;
  if (!LoadState(player_, bytes.data(), bytes.size(), clock, notes, error)) {
    Warn(tr("Cannot load the state %1: %2").arg(what, Native(error)));
    return false;
  }
  host_.ContinueClockFrom(clock.timeOfDay);
  host_.RepaintWindows();
  if (!notes.notes.empty()) {
    QStringList lines;
    for (const std::string& note : notes.notes) lines << Native(note);
    Warn(lines.join(QLatin1Char('\n')));
  }
  return true;
}

bool SnapshotCommands::LoadFrom(const QString& path) {
  if (player_.Ended() || player_.Busy()) return false;
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadStateFile(Local(path), MaxStateFileLength(player_.cpu.DataMemory.size), bytes, error)) {
    Warn(tr("Cannot load the state %1: %2").arg(path, Native(error)));
    return false;
  }
  if (!Load(bytes, path)) return false;
  ring_.Clear();
  Note("state-loaded " + EscapeWord(Local(path)));
  return true;
}

QString SnapshotCommands::SlotPath(int slot) const {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/.zavik");
  const QString stem = QFileInfo(Native(player_.sh.ImagePath)).completeBaseName();
  const QString digest = QString::fromStdString(DigestHex(ImageDigest(player_)).substr(0, 16));
  return QStringLiteral("%1/states/%2-%3-%4.zst").arg(folder, stem, digest).arg(slot);
}

bool SnapshotCommands::SaveSlot(int slot) {
  const QString path = SlotPath(slot);
  QDir().mkpath(QFileInfo(path).absolutePath());
  return SaveTo(path);
}

bool SnapshotCommands::LoadSlot(int slot) {
  const QString path = SlotPath(slot);
  if (!QFileInfo::exists(path)) {
    Warn(tr("Quick slot %1 holds no state of this image.").arg(slot));
    return false;
  }
  return LoadFrom(path);
}

bool SnapshotCommands::Rewind() {
  if (player_.Ended() || player_.Busy()) return false;
  const std::optional<RewindRing::Entry> entry = ring_.StepBack(ticks_);
  if (!entry) {
    QApplication::beep();
    return false;
  }
  if (!Load(entry->state, tr("of the rewind"))) return false;
  ticks_ = entry->tick;
  Note("rewind " + std::to_string(ticks_));
  return true;
}

void SnapshotCommands::AskToSave() {
  const QString stem = QFileInfo(Native(player_.sh.ImagePath)).completeBaseName();
  const QString path = QFileDialog::getSaveFileName(&console_, tr("Save state"), QDir::home().filePath(stem + ".zst"),
                                                    tr(StateFilter));
  if (!path.isEmpty()) WhenIdle([this, path] { SaveTo(path); });
}

void SnapshotCommands::AskToLoad() {
  const QString path = QFileDialog::getOpenFileName(&console_, tr("Load state"), QDir::homePath(), tr(StateFilter));
  if (!path.isEmpty()) WhenIdle([this, path] { LoadFrom(path); });
}

}  // namespace zavik
