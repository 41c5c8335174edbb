/*
 * Saves, loads and rewinds whole runs of the player. The work goes through WhenIdle, which runs it
 * at once or, while the player is busy, leaves it in pending_ for AfterTick. Saving goes from a
 * slot or the dialog to SaveTo and into a file; loading goes from a slot or the dialog through
 * LoadFrom to Load, which checks the state and sends it as input. AfterTick also counts ticks_ and
 * fills the rewind ring_, whose states Rewind hands to the same Load.
 */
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
#include "host/qt/command_table.h"
#include "host/qt/emu.h"
#include "host/qt/qt_host.h"
#include "host/qt/zavik_win.h"
#include "session/input.h"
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

// The player keeps paths as bytes, Qt as QString. Both directions use QFile's file name encoding,
// so that a path comes back as it was.
QString Native(const std::string& s) { return QFile::decodeName(s.c_str()); }
std::string Local(const QString& s) { return QFile::encodeName(s).toStdString(); }

}  // namespace

SnapshotCommands::SnapshotCommands(QtHost& host, System& player, Emu& console, CommandTable& table,
                                   std::function<void(const QString&)> message, std::function<QImage()> picture)
    : host_(host), player_(player), console_(console), table_(table), message_(std::move(message)),
      picture_(std::move(picture)) {
  AddCommands();
  // On the title bar's menu the state items go before its last item (the console's),
  // between separators.
  host_.AddTitleMenuBuilder([this](QMenu& menu, ZavikWin&) {
    // A null `last` makes the insert calls below append, so an empty menu is filled too. Otherwise
    // each item lands just before `last`, in the order added.
    QAction* const last = menu.actions().isEmpty() ? nullptr : menu.actions().back();
    if (last) menu.insertSeparator(last);
    auto add = [&menu, last](const QString& text, const char* name) {
      auto* action = new QAction(text, &menu);  // the menu owns it
      action->setObjectName(QString::fromLatin1(name));
      menu.insertAction(last, action);
      return action;
    };
    // Lets the menu's own event finish before the dialog starts its nested event loop. The timer
    // belongs to this object, not to the menu, which is deleted when it closes.
    connect(add(tr("Save state…"), "TitleSaveState"), &QAction::triggered, this,
            [this] { QTimer::singleShot(0, this, &SnapshotCommands::AskToSave); });
    connect(add(tr("Load state…"), "TitleLoadState"), &QAction::triggered, this,
            [this] { QTimer::singleShot(0, this, &SnapshotCommands::AskToLoad); });
    AddTitleSlotMenus(menu, last);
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

void SnapshotCommands::AddCommands() {
  const QString file = QStringLiteral("File");
  table_.Add({.id = "SaveState", .caption = tr("Save s&tate…"), .key = QKeySequence(Qt::CTRL | Qt::Key_S),
              .tooltip = tr("Save the whole run in a state file"), .group = file,
              .run = [this] { WhenIdle([this] { AskToSave(); }); }});
  table_.Add({.id = "LoadState", .caption = tr("Load st&ate…"), .key = QKeySequence(Qt::CTRL | Qt::Key_L),
              .tooltip = tr("Go back to a run saved in a state file"), .group = file,
              .run = [this] { WhenIdle([this] { AskToLoad(); }); }});
  for (int slot = 1; slot <= QuickSlots; ++slot) {
    // Qt's digit keys are consecutive: slot 3 gives Key_3, so Ctrl+3 loads it and Ctrl+Shift+3
    // saves it.
    const auto digit = static_cast<Qt::Key>(Qt::Key_0 + slot);
    table_.Add({.id = QStringLiteral("QuickSave%1").arg(slot), .caption = tr("Slot &%1").arg(slot),
                .key = QKeySequence(Qt::CTRL | Qt::SHIFT | digit), .tooltip = tr("Quick save to slot %1").arg(slot),
                .group = file, .run = [this, slot] { WhenIdle([this, slot] { SaveSlot(slot); }); }});
    table_.Add({.id = QStringLiteral("QuickLoad%1").arg(slot), .caption = tr("Slot &%1").arg(slot),
                .key = QKeySequence(Qt::CTRL | digit), .tooltip = tr("Quick load from slot %1").arg(slot),
                .group = file, .run = [this, slot] { WhenIdle([this, slot] { LoadSlot(slot); }); }});
  }
  table_.Add({.id = "Rewind", .caption = tr("Re&wind"), .key = QKeySequence(Qt::CTRL | Qt::Key_Z),
              .tooltip = tr("Go back one second of the run"), .group = QStringLiteral("Run"),
              .run = [this] { WhenIdle([this] { Rewind(); }); }});
}

void SnapshotCommands::AddSlotMenus(QMenu& menu) {
  auto* saves = menu.addMenu(tr("&Quick save"));
  saves->setObjectName(QStringLiteral("QuickSaveMenu"));
  auto* loads = menu.addMenu(tr("Quick l&oad"));
  loads->setObjectName(QStringLiteral("QuickLoadMenu"));
  for (int slot = 1; slot <= QuickSlots; ++slot) {
    // These are the table's own actions, looked up by id, so AddCommands must have added them
    // before; the constructor sees to that.
    saves->addAction(table_.Find(QStringLiteral("QuickSave%1").arg(slot)));
    loads->addAction(table_.Find(QStringLiteral("QuickLoad%1").arg(slot)));
  }
  // This menu lives on while the slot files change, so the pictures are looked up each time it
  // opens.
  connect(saves, &QMenu::aboutToShow, this, [this, saves] { ShowSlotPictures(*saves, false); });
  connect(loads, &QMenu::aboutToShow, this, [this, loads] { ShowSlotPictures(*loads, false); });
}

// Serves a menu built anew for each press, so the pictures are looked up once, right here. The
// items are copies, so an empty load slot can be disabled without switching off the command and
// its key.
void SnapshotCommands::AddTitleSlotMenus(QMenu& menu, QAction* before) {
  const QString prefix = QStringLiteral("Title");
  auto* saves = new QMenu(tr("&Quick save"), &menu);  // the menu owns both
  saves->setObjectName(prefix + QStringLiteral("QuickSaveMenu"));
  menu.insertMenu(before, saves);
  auto* loads = new QMenu(tr("Quick l&oad"), &menu);
  loads->setObjectName(prefix + QStringLiteral("QuickLoadMenu"));
  menu.insertMenu(before, loads);
  table_.RefreshStates();
  for (int slot = 1; slot <= QuickSlots; ++slot) {
    table_.AddCopy(*saves, QStringLiteral("QuickSave%1").arg(slot), prefix);
    table_.AddCopy(*loads, QStringLiteral("QuickLoad%1").arg(slot), prefix);
  }
  ShowSlotPictures(*saves, false);
  ShowSlotPictures(*loads, true);
}

// Each slot's item shows the picture kept with its state. The title bar's quick load, a
// menu of its own, offers only the slots that hold a state of this image (the File menu's
// items are the commands themselves, whose keys stay live: a load from an empty slot says so).
void SnapshotCommands::ShowSlotPictures(QMenu& menu, bool disableEmpty) {
  for (QAction* item : menu.actions()) {
    // The slot is the last character of the object name: a name ending in 7 gives 7. A name
    // without a digit at its end gives 0 and is skipped. This holds for nine slots; a tenth would
    // read as 0.
    const int slot = item->objectName().right(1).toInt();
    if (slot < 1) continue;
    const bool held = QFileInfo::exists(SlotPath(slot));
    const QString picture = SlotPicturePath(slot);
    // Both files are needed: a picture without its state is not shown, and a missing one clears
    // the icon set earlier.
    item->setIcon(held && QFileInfo::exists(picture) ? QIcon(picture) : QIcon());
    if (disableEmpty) item->setEnabled(held);
  }
  menu.setStyleSheet(QStringLiteral("QMenu { icon-size: 48px; }"));
}

// A busy player may be in the middle of a tick further up the stack, where its state must be
// neither saved nor replaced. The action then waits for AfterTick and so must hold by value what
// it needs. After the end of the run it is dropped.
void SnapshotCommands::WhenIdle(std::function<void()> action) {
  if (player_.Ended()) return;
  if (player_.Busy()) pending_.push_back(std::move(action));
  else action();
}

void SnapshotCommands::AfterTick() {
  // A tick skipped because the player was busy (the timer fired inside a yield).
  if (player_.Busy() || player_.Ended()) return;
  ++ticks_;
  // Moved out before the loop: an action may call WhenIdle again or open a dialog whose event loop
  // brings further ticks here, and both would touch pending_ while it is being walked.
  std::vector<std::function<void()>> waiting = std::move(pending_);
  // A vector that was moved from has no specified content, so it is emptied explicitly.
  pending_.clear();
  for (auto& action : waiting)
    if (!player_.Ended() && !player_.Busy()) action();
  // Tested again because an action above can end the run. The time of day goes into the state so
  // that a rewind can set the guest's clock back as well.
  if (!player_.Ended() && RewindRing::Due(ticks_))
    ring_.Push(ticks_, SaveState(player_, {host_.TimeOfDay(), 0}, RewindOptions()));
}

void SnapshotCommands::Warn(const QString& text) {
  QMessageBox box(QMessageBox::Warning, QString::fromLatin1(Title), text, QMessageBox::Ok, &console_);
  box.setObjectName(QStringLiteral("StateWarning"));
  // Messages carry file names and notes, which must not be taken for markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

// Gives false without a warning when the run has ended or is busy; a failed write warns with its
// reason. SaveSlot relies on the result to leave the slot's picture alone.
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
  // Checked first: a state that is not one of this image reaches neither the run nor a
  // recording.
  PlayerState checked;
  std::string error;
  if (!DecodeState(player_, bytes.data(), bytes.size(), checked, error)) {
    Warn(tr("Cannot load the state %1: %2").arg(what, Native(error)));
    return false;
  }
  // The load travels as an input with its own copy of the bytes. Its outcome (loaded, error,
  // timeOfDay, notes) comes back in the shared object and is read right after SendInput, so the
  // input must have been carried out by then.
  auto load = std::make_shared<StateLoad>();
  load->bytes = bytes;
  SendInput(player_, {.kind = InputKind::LoadState, .load = load});
  // Decoding well is not yet success: the load reports its own result, and the clock and the
  // windows are touched only after it.
  if (!load->loaded) {
    Warn(tr("Cannot load the state %1: %2").arg(what, Native(load->error)));
    return false;
  }
  // A state saved at 10:00 and loaded at 15:00 goes on from 10:00, without a jump of five hours
  // for the guest.
  host_.ContinueClockFrom(load->timeOfDay);
  host_.RepaintWindows();
  // Notes do not make the load fail: they are shown together in one box and the result stays true.
  if (!load->notes.empty()) {
    QStringList lines;
    for (const std::string& note : load->notes) lines << Native(note);
    Warn(lines.join(QLatin1Char('\n')));
  }
  return true;
}

bool SnapshotCommands::LoadFrom(const QString& path) {
  if (player_.Ended() || player_.Busy()) return false;
  std::vector<uint8_t> bytes;
  std::string error;
  // The length limit follows from the size of the guest's data memory, so the same file may be
  // accepted for one image and refused for another.
  if (!ReadStateFile(Local(path), MaxStateFileLength(player_.cpu.DataMemory.size), bytes, error)) {
    Warn(tr("Cannot load the state %1: %2").arg(path, Native(error)));
    return false;
  }
  if (!Load(bytes, path)) return false;
  // The kept states belong to the run that was just replaced. They go only after a successful
  // load; Rewind calls Load directly and so keeps the ring.
  ring_.Clear();
  return true;
}

QString SnapshotCommands::SlotPath(int slot) const {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/.zavik");
  // Only the last extension is cut: game.v2.bin gives game.v2.
  const QString stem = QFileInfo(Native(player_.sh.ImagePath)).completeBaseName();
  // Part of the image's digest in the name keeps images with the same file name apart. A changed
  // image gets other paths, so its earlier states no longer show up in the slots.
  const QString digest = QString::fromStdString(DigestHex(ImageDigest(player_)).substr(0, 16));
  return QStringLiteral("%1/states/%2-%3-%4.zst").arg(folder, stem, digest).arg(slot);
}

QString SnapshotCommands::SlotPicturePath(int slot) const { return SlotPath(slot) + QStringLiteral(".png"); }

bool SnapshotCommands::SaveSlot(int slot) {
  const QString path = SlotPath(slot);
  // The states folder may not exist before the first save. If it cannot be made, SaveTo fails on
  // the file and warns.
  QDir().mkpath(QFileInfo(path).absolutePath());
  if (!SaveTo(path)) return false;
  const QImage picture = picture_ ? picture_() : QImage();
  // An old picture must go when there is no new one, or the menu would show it for the new state.
  // Otherwise the picture is fitted into 96 by 96 with its shape kept: 640 by 400 becomes 96 by
  // 60.
  if (picture.isNull()) QFile::remove(SlotPicturePath(slot));
  else picture.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(SlotPicturePath(slot), "PNG");
  if (message_) message_(tr("State %1 saved").arg(slot));
  return true;
}

bool SnapshotCommands::LoadSlot(int slot) {
  const QString path = SlotPath(slot);
  // Asked first so that an empty slot gets a message of its own instead of a read error.
  if (!QFileInfo::exists(path)) {
    Warn(tr("Quick slot %1 holds no state of this image.").arg(slot));
    return false;
  }
  if (!LoadFrom(path)) return false;
  if (message_) message_(tr("State %1 loaded").arg(slot));
  return true;
}

bool SnapshotCommands::Rewind() {
  if (player_.Ended() || player_.Busy()) return false;
  const std::optional<RewindRing::Entry> entry = ring_.StepBack(ticks_);
  if (!entry) {
    // Having nothing to go back to is no error, so it beeps instead of stopping the user with a
    // box.
    QApplication::beep();
    return false;
  }
  const long from = ticks_;
  if (!Load(entry->state, tr("of the rewind"))) return false;
  // The count goes back with the run, so the next rewind looks back from the restored point. After
  // a failed load it stays as it was.
  ticks_ = entry->tick;
  // Half a second's ticks are added to round to the nearest second: at 50 ticks a second, 70 ticks
  // back gives (70 + 25) / 50 = 1 and 80 gives 2.
  const long seconds = (from - ticks_ + RewindEveryTicks / 2) / RewindEveryTicks;
  if (message_) message_(tr("Rewound %1 s").arg(seconds));
  return true;
}

void SnapshotCommands::AskToSave() {
  const QString stem = QFileInfo(Native(player_.sh.ImagePath)).completeBaseName();
  const QString path = QFileDialog::getSaveFileName(&console_, tr("Save state"), QDir::home().filePath(stem + ".zst"),
                                                    tr(StateFilter));
  // Ticks can go on while the dialog is open, so the player's state is asked about anew once a
  // path is chosen. Cancelling gives an empty path and saves nothing.
  if (!path.isEmpty()) WhenIdle([this, path] { SaveTo(path); });
}

void SnapshotCommands::AskToLoad() {
  const QString path = QFileDialog::getOpenFileName(&console_, tr("Load state"), QDir::homePath(), tr(StateFilter));
  // The path is captured by value because the load may run from AfterTick, long after this method
  // has returned.
  if (!path.isEmpty()) WhenIdle([this, path] { LoadFrom(path); });
}

}  // namespace zavik
