/*
 * Registers the player's commands in the command table, places them in the console's menus and the
 * windows' title menus, and carries them out. The constructor adds the entries, and BuildMenus
 * later fetches them by id, so ids written in both places must agree. Commands that act on the
 * guest mostly send session inputs or go through the pace object, while choices such as zoom,
 * fullscreen and tick budget are also stored in the settings. The check marks are read back from
 * the live state through each entry's checked callback.
 */
#include "host/qt/desktop_commands.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>

#include "console/system.h"
#include "core/cpu.h"
#include "debugger/breakpoints.h"
#include "host/qt/command_table.h"
#include "host/qt/dialogs.h"
#include "host/qt/emu.h"
#include "host/qt/keys_dialog.h"
#include "host/qt/pace.h"
#include "host/qt/qt_host.h"
#include "host/qt/snapshot_menu.h"
#include "host/qt/surface_image.h"
#include "host/qt/toast.h"
#include "host/qt/video_menu.h"
#include "host/qt/zavik_win.h"
#include "host/qt/zoom.h"
#include "session/budget.h"
#include "session/input.h"
#include "session/record.h"
#include "session/run_control.h"
#include "shell/shell.h"
#include "shell/state.h"

namespace zavik {

namespace {

// Any value of the variable counts, since only its presence is tested. The file dialogs then use
// Qt's own widgets instead of the platform's.
bool UseQtDialogs() { return std::getenv("ZAVIK_TEST") != nullptr; }

// Where a window stands on the screen and how large it is, in surface pixels.
QRect PlaceOf(const ZavikWin& window) { return QRect(window.Zoom().ToSurface(window.pos()), window.ClientSize()); }

QString ZoomText(int factor) { return QStringLiteral("%1x").arg(factor); }

// Turns a speed into a command id without a dot or slash: 0.25 gives 1 / 0.25 = 4 and so Speed1_4,
// and 2 gives Speed2. Zero stands for unlimited and must be tested first, as it would otherwise
// reach the division. BuildMenus spells these ids out, so the two have to match.
QString SpeedId(double speed) {
  if (speed == 0) return QStringLiteral("SpeedUnlimited");
  if (speed < 1) return QStringLiteral("Speed1_%1").arg(static_cast<int>(1 / speed));
  return QStringLiteral("Speed%1").arg(static_cast<int>(speed));
}

// What each toggle of the bar does, for its tooltip.
const char* const ToggleTips[ToggleCount] = {
    "Run the guest; off pauses it",
    "Reload the image and start it again",
    "Single step: pause after every instruction",
    "Pause at every system call (far call to the gate) and log it",
    "Log every system-call command and its parameters",
    "Trace every subtraction and comparison",
    "Log every signal written for the guest",
    "Send the digit keys 2, 4, 6 and 8 as the arrow keys",
    "Log port input and output",
    "List the last 128 instruction addresses in the log",
    "Clear the log",
};

const char* const MenuGroupFile = "File";

}  // namespace

// Recognises an image by the four bytes at offsets 8 to 11, which is why 12 bytes are read. A
// folder, a file that can't be opened or one shorter than 12 bytes gives false.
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

DesktopCommands::DesktopCommands(QtHost& host, System& player, Emu& console, CommandTable& table, Pace& pace,
                                 Toast& toast)
    : host_(host), player_(player), console_(console), table_(table), pace_(pace), toast_(toast), fullscreen_(host) {
  // The stored zoom goes to the host before anything else, so the check marks of the zoom
  // commands, which ask the host, agree with it from the start.
  host_.SetZoom(settings_.Zoom());
  AddFileCommands();
  AddRunCommands();
  AddBudgetCommands();
  AddViewCommands();
  AddToggleCommands();
  AddHelpCommands();
  host_.AddTitleMenuBuilder([this](QMenu& menu, ZavikWin& window) { BuildTitleMenu(menu, window); });
  // A drop opens the file once the drop's own event has returned: the reload lets the
  // window it was dropped on go.
  auto dropped = [this](const QString& path) {
    QTimer::singleShot(0, this, [this, path] { OpenImage(path); });
  };
  console_.onDropImage = dropped;
  host_.onDropFile = dropped;
  // Releases are forwarded as well as presses, because an entry such as FastForwardHold has to act
  // when its key goes up.
  host_.onWindowKey = [this](const QKeyEvent& event) { return table_.KeyPressed(event); };
  host_.onWindowKeyUp = [this](const QKeyEvent& event) { return table_.KeyReleased(event); };
}

// Guards the commands that send input to the guest: after the end of the program they do nothing.
bool DesktopCommands::Live() const { return !player_.Ended(); }

void DesktopCommands::Message(const QString& text) { toast_.Show(text); }

// Called by Desktop::Start once the player's start-up has succeeded, because both the budget and
// the recent list depend on the image that was started.
void DesktopCommands::Started() {
  ApplyBudgetOfImage();
  if (!player_.Ended() && !player_.sh.ChosenImage.empty())
    settings_.AddRecent(QFile::decodeName(player_.sh.ChosenImage.c_str()));
  // Desktop::Start runs before the event loop, so the zero timer holds fullscreen back until the
  // loop is turning.
  if (settings_.Flag(QStringLiteral("fullscreen")))
    QTimer::singleShot(0, this, [this] { SetFullscreen(true); });
}

// ---- the commands -------------------------------------------------------------------------

void DesktopCommands::AddFileCommands() {
  const QString g = QString::fromLatin1(MenuGroupFile);
  table_.Add({.id = "OpenImage", .caption = tr("&Open image…"), .key = QKeySequence::Open,
              .tooltip = tr("Open another image: the running program is replaced"), .group = g,
              .run = [this] { AskForImage(); }});
  table_.Add({.id = "Reload", .caption = tr("Re&load"), .key = QKeySequence(Qt::CTRL | Qt::Key_R),
              .tooltip = tr("Read the image file again and start it anew"), .group = g, .run = [this] { Reload(); }});
  // The zero timer lets the menu action return before the dialog opens its own nested event loop.
  table_.Add({.id = "SaveScreenshot", .caption = tr("Save &screenshot…"),
              .tooltip = tr("Save the application windows at 1x as a PNG file you name"), .group = g,
              .run = [this] { QTimer::singleShot(0, this, &DesktopCommands::AskForScreenshot); }});
  table_.Add({.id = "QuickScreenshot", .caption = tr("Screens&hot to Pictures"), .key = QKeySequence(Qt::Key_F12),
              .tooltip = tr("Save the application windows at 1x in your pictures folder, named by the time"),
              .group = g, .run = [this] { QuickScreenshot(); }, .everywhere = true});
  table_.Add({.id = "ScreenshotToClipboard", .caption = tr("Screenshots also to the &clipboard"),
              .tooltip = tr("The screenshot key also puts the picture on the clipboard"), .group = g,
              .run = [this] {
                // Only flips the stored flag. QuickScreenshot reads it after a successful save;
                // the screenshot saved under a chosen name ignores it.
                settings_.SetFlag(QStringLiteral("screenshot-clipboard"),
                                  !settings_.Flag(QStringLiteral("screenshot-clipboard")));
              },
              .checked = [this] { return settings_.Flag(QStringLiteral("screenshot-clipboard")); }});
  table_.Add({.id = "Quit", .caption = tr("&Quit"), .key = QKeySequence(Qt::CTRL | Qt::Key_Q),
              .tooltip = tr("End the program in order, as closing the console does"), .group = g, .run = [this] {
                // Asks the guest to close instead of quitting Qt. When the program then ends, the
                // host's onEnded stops the event loop with the program's exit status.
                if (Live()) SendInput(player_, {.kind = InputKind::CloseConsole});
              }});
}

void DesktopCommands::AddRunCommands() {
  const QString run = QStringLiteral("Run");
  const QString debug = QStringLiteral("Debugger");
  // Wraps a debugger verb as a session input, with the verb carried in the code field. The entries
  // below capture this lambda by value, so they don't depend on the local variable after the
  // method returns.
  auto debugInput = [this](DebugVerb verb) {
    if (Live()) SendInput(player_, {.kind = InputKind::Debug, .code = static_cast<int>(verb)});
  };
  // Continue is the debugger's: the step mode off, on past the breakpoint it stands on.
  table_.Add({.id = "Pause", .caption = tr("&Pause / Continue"), .key = QKeySequence(Qt::Key_F5),
              .tooltip = tr("Pause the guest, or let it go on"), .group = debug,
              .run = [this, debugInput] { debugInput(player_.run.Running() ? DebugVerb::Pause : DebugVerb::Continue); },
              .enabled = [this] { return Live(); }});
  table_.Add({.id = "Step", .caption = tr("Step &into"), .key = QKeySequence(Qt::Key_F11),
              .tooltip = tr("Run one instruction, into a call, then pause"), .group = debug,
              .run = [debugInput] { debugInput(DebugVerb::StepInto); }, .enabled = [this] { return Live(); }});
  table_.Add({.id = "StepOver", .caption = tr("Step &over"), .key = QKeySequence(Qt::Key_F10),
              .tooltip = tr("Run one instruction; a call runs until it returns"), .group = debug,
              .run = [debugInput] { debugInput(DebugVerb::StepOver); }, .enabled = [this] { return Live(); }});
  table_.Add({.id = "WaitForDebugger", .caption = tr("Wait for &debugger…"),
              .tooltip = tr("Listen for gdb on a port of 127.0.0.1; the guest pauses until gdb attaches"),
              .group = debug, .run = [this] {
                // Desktop sets this callback after the commands are constructed, so it is tested
                // when the command runs, not when it is added. Unset, the command does nothing.
                if (waitForDebugger) waitForDebugger();
              }});
  table_.Add({.id = "FrameAdvance", .caption = tr("&Frame advance"), .key = QKeySequence(Qt::CTRL | Qt::Key_Period),
              .tooltip = tr("While paused, run one tick (20 ms of the guest's time) and pause again"), .group = run,
              .run = [this] { pace_.FrameAdvance(); }, .enabled = [this] { return Live(); }, .everywhere = true});
  table_.Add({.id = "Reset", .caption = tr("&Reset"), .key = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R),
              .tooltip = tr("Reload the image and start it again (the \"reset\" toggle)"), .group = run,
              .run = [this] { Reset(); }});
  const QString speed = QStringLiteral("Speed");
  // One entry for each speed, of which only the normal one gets a default key. The check compares
  // doubles exactly, so an entry is marked only while Pace reports the very value held in its
  // table.
  for (const double s : Pace::Speeds) {
    table_.Add({.id = SpeedId(s), .caption = s == 1 ? tr("&Normal speed") : Pace::SpeedText(s),
                .key = s == 1 ? QKeySequence(Qt::CTRL | Qt::Key_0) : QKeySequence(),
                .tooltip = tr("Run at %1 of the normal pace").arg(Pace::SpeedText(s)), .group = speed,
                .run = [this, s] { pace_.SetSpeed(s); }, .checked = [this, s] { return pace_.Speed() == s; }});
  }
  table_.Add({.id = "FastForward", .caption = tr("&Fast-forward"), .key = QKeySequence(Qt::CTRL | Qt::Key_F),
              .tooltip = tr("Fast-forward at the chosen rate, or back to normal speed"), .group = speed,
              .run = [this] { pace_.ToggleFastForward(); }, .everywhere = true});
  // The one command here with two halves: run starts the fast-forward and released ends it. Both
  // are needed, or the guest would stay fast after the key goes up.
  table_.Add({.id = "FastForwardHold", .caption = tr("Fast-forward while &held"),
              .key = QKeySequence(Qt::CTRL | Qt::Key_Space),
              .tooltip = tr("Fast-forward while the key is held down"), .group = speed,
              .run = [this] { pace_.HoldFastForward(); }, .everywhere = true,
              .released = [this] { pace_.ReleaseFastForward(); }});
  table_.Add({.id = "SlowMotion", .caption = tr("&Slow motion"), .key = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
              .tooltip = tr("Run at half the normal pace, or back to normal speed"), .group = speed,
              .run = [this] { pace_.ToggleSlowMotion(); }, .everywhere = true});
  // Rate 0 stands for unlimited, as speed 0 does, and becomes the id FastForwardRate0. These
  // entries choose the rate that fast-forward uses; they don't switch it on.
  for (const int rate : {2, 4, 8, 0}) {
    table_.Add({.id = QStringLiteral("FastForwardRate%1").arg(rate),
                .caption = rate == 0 ? tr("Fast-forward rate: unlimited") : tr("Fast-forward rate: %1x").arg(rate),
                .tooltip = tr("The speed of fast-forward"), .group = speed,
                .run = [this, rate] { pace_.SetFastForwardRate(rate); },
                .checked = [this, rate] { return pace_.FastForwardRate() == rate; }});
  }
}

// Run > Tick budget: the instructions a tick runs at most, for this run (whatever its
// image) and for the profile images opened from now on.
void DesktopCommands::AddBudgetCommands() {
  const QString group = QStringLiteral("Budget");
  // The ids come from BudgetText, while BuildMenus names them literally, such as Budget_50000 and
  // Budget_max. If a value here or its text changes, the menu list must change too, or the item
  // silently drops out of the menu.
  for (const int budget : {DefaultTickBudget, 50000, 500000, 5000000, MaxTickBudget}) {
    // The L in the placeholder groups the digits as the locale does, so 50000 reads 50,000 in an
    // English one. The two named budgets replace this caption below.
    QString caption = tr("%L1 instructions a tick").arg(budget);
    if (budget == DefaultTickBudget) caption = tr("%L1 instructions a tick (normal)").arg(budget);
    if (budget == MaxTickBudget) caption = tr("Until the guest waits (max)");
    table_.Add({.id = QStringLiteral("Budget_%1").arg(QString::fromStdString(BudgetText(budget))), .caption = caption,
                .tooltip = tr("The instructions a tick runs at most: now, and for SDK images from now on"),
                .group = group,
                .run = [this, budget] {
                  // Stored for later images, then sent to the running one whatever its profile.
                  // The check mark reads the budget of the cpu, not the setting, so a Legacy image
                  // running at the default shows the default even when another value is stored.
                  settings_.SetTickBudget(budget);
                  SendBudget(player_, budget);
                  table_.RefreshStates();
                },
                .checked = [this, budget] { return player_.cpu.TickBudget == budget; }});
  }
}

// Gives the current image the budget of its profile. With 500000 stored, a Legacy image still gets
// DefaultTickBudget, while any other profile gets 500000. The input is sent only when the value
// differs, so an image already at its budget receives nothing.
void DesktopCommands::ApplyBudgetOfImage() {
  if (player_.Ended()) return;
  const int budget = player_.cpu.profile == Profile::Legacy ? DefaultTickBudget : settings_.TickBudget();
  if (budget != player_.cpu.TickBudget) SendBudget(player_, budget);
}

void DesktopCommands::AddViewCommands() {
  const QString g = QStringLiteral("View");
  // The key is computed from the digit: Qt numbers its digit keys in a row, so z = 3 gives Key_0 +
  // 3 = Key_3 and Ctrl+Alt+3. This holds for one-digit zooms only.
  for (int z = Zoom::Min; z <= Zoom::Max; ++z) {
    table_.Add({.id = QStringLiteral("Zoom%1").arg(z), .caption = QStringLiteral("&") + ZoomText(z),
                .key = QKeySequence(Qt::CTRL | Qt::ALT | static_cast<Qt::Key>(Qt::Key_0 + z)),
                .tooltip = tr("Show the application windows at %1, pixel for pixel").arg(ZoomText(z)), .group = g,
                .run = [this, z] { SetZoom(Zoom::Clamped(z)); },
                .checked = [this, z] { return host_.Zoom().Factor() == z; }});
  }
  table_.Add({.id = "FitToScreen", .caption = tr("Fit to &screen"), .key = QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F),
              .tooltip = tr("The largest whole zoom at which the application windows fit the screen"), .group = g,
              .run = [this] { FitToScreen(); }});
  table_.Add({.id = "Fullscreen", .caption = tr("F&ullscreen"), .key = QKeySequence(Qt::ALT | Qt::Key_Return),
              .tooltip = tr("The application windows centred on a black screen, at the largest whole zoom"),
              .group = g, .run = [this] { SetFullscreen(!IsFullscreen()); },
              .checked = [this] { return IsFullscreen(); }, .everywhere = true});
  table_.Add({.id = "SmoothScaling", .caption = tr("S&mooth scaling in fullscreen"),
              .tooltip = tr("Fullscreen fills the screen as far as the windows' shape allows, smoothly scaled, "
                            "instead of a whole zoom pixel for pixel"),
              .group = g, .run = [this] {
                // The flag is stored in either case, but the picture changes at once only in
                // fullscreen. Otherwise SetFullscreen reads the flag the next time it enters.
                const bool on = !settings_.Flag(QStringLiteral("smooth"));
                settings_.SetFlag(QStringLiteral("smooth"), on);
                if (IsFullscreen()) fullscreen_.SetSmooth(on);
              },
              .checked = [this] { return settings_.Flag(QStringLiteral("smooth")); }});
}

void DesktopCommands::AddToggleCommands() {
  // The index ties four things together: the command id, the caption, the tooltip and the check
  // box on the console. A toggle that is added or moved must keep the same position in all of
  // them.
  for (int i = 0; i < ToggleCount; ++i) {
    const QString caption = QString::fromLatin1(ToggleCaptions[i]);
    table_.Add({.id = QStringLiteral("Toggle_%1").arg(i), .caption = caption, .tooltip = tr(ToggleTips[i]),
                .group = QStringLiteral("Toggles"), .run = [this, i] {
                  // Clicks the console's own check box, so the menu item and the box take one path
                  // and can't disagree about the state.
                  if (Live()) console_.Check1(i).click();
                }});
  }
  // A toggle's tooltip says what it does and its key: its own, or that of the command that
  // does the same (F5 pauses and continues, the reset's key).
  auto tips = [this] {
    for (int i = 0; i < ToggleCount; ++i) {
      const QAction* a = table_.Find(QStringLiteral("Toggle_%1").arg(i));
      if (!a) continue;
      // Starts from the action's tooltip each time, not from the box's, so running this again
      // after a key change doesn't pile up old key names.
      QString tip = a->toolTip();
      const QString same = i == TEmu ? QStringLiteral("Pause") : i == TReset ? QStringLiteral("Reset") : QString();
      // The key of the equivalent command is added only when the toggle has no shortcut itself.
      // With the default keys the run toggle's tip ends in (F5); if Pause loses its key, the
      // suffix goes too.
      if (a->shortcut().isEmpty() && !same.isEmpty() && !table_.Key(same).isEmpty())
        tip += QStringLiteral(" (%1)").arg(table_.Key(same).toString(QKeySequence::NativeText));
      console_.Check1(i).setToolTip(tip);
    }
  };
  tips();
  // An earlier handler is kept and called first, since the assignment below would otherwise cut it
  // off from key changes.
  const auto before = table_.onKeysChanged;
  table_.onKeysChanged = [before, tips] {
    if (before) before();
    tips();
  };
}

void DesktopCommands::AddHelpCommands() {
  const QString g = QStringLiteral("Help");
  table_.Add({.id = "Keys", .caption = tr("&Keys…"), .tooltip = tr("Give the commands keys of your own"),
              .group = QStringLiteral("Settings"), .run = [this] { ShowKeysDialog(); }});
  table_.Add({.id = "UsersGuide", .caption = tr("&User's guide"), .key = QKeySequence(Qt::Key_F1),
              .tooltip = tr("How to use the player"), .group = g, .run = [this] { ShowUsersGuide(); }});
  table_.Add({.id = "Shortcuts", .caption = tr("&Keyboard shortcuts"), .tooltip = tr("Every command's key"),
              .group = g, .run = [this] { ShowShortcuts(); }});
  table_.Add({.id = "About", .caption = tr("&About ZAVIK player"), .tooltip = tr("The version, the licences, the data"),
              .group = g, .run = [this] { ShowAbout(); }});
}

// ---- the menus ----------------------------------------------------------------------------

namespace {

// The items of `ids` in order: "-" is a separator, ">Name" starts a submenu of that title
// and "<" ends it; an id no part has added is left out.
void AddItems(QMenu& menu, CommandTable& table, std::initializer_list<const char*> ids) {
  // Submenus are one level deep: a new one is always added to the outer menu, and the end mark
  // always returns there. A submenu started inside another would become its sibling.
  QMenu* into = &menu;
  for (const char* id : ids) {
    const QString item = QString::fromUtf8(id);
    if (item == QLatin1String("-")) {
      into->addSeparator();
    } else if (item.startsWith(QLatin1Char('>'))) {
      into = menu.addMenu(item.mid(1));
      // The object name is the title without ampersands and spaces, so "Tick &budget" becomes
      // TickbudgetMenu. Changing a title therefore changes the name by which the menu can be
      // found.
      into->setObjectName(item.mid(1).remove(QLatin1Char('&')).remove(QLatin1Char(' ')) + QStringLiteral("Menu"));
      into->setToolTipsVisible(true);
    } else if (item == QLatin1String("<")) {
      into = &menu;
    } else if (QAction* action = table.Find(item)) {
      // The menu shows the table's own action, not a copy, so a change to its text, key or check
      // mark appears here without further work.
      into->addAction(action);
    }
  }
  menu.setToolTipsVisible(true);
}

}  // namespace

// Fills the console's menus from the table. Desktop calls it once all its parts exist. The File
// menu is put together in several calls, because the recent list, the video command and the
// caller's extras have to fall between the listed items.
void DesktopCommands::BuildMenus(const std::function<void(QMenu& file)>& fileExtras) {
  QMenu& file = console_.FileMenu();
  AddItems(file, table_, {"OpenImage"});
  recentMenu_ = file.addMenu(tr("Open &Recent"));
  recentMenu_->setObjectName(QStringLiteral("RecentMenu"));
  // The list changes with every image opened, so it is rebuilt each time the submenu is about to
  // show. The direct call below fills it before the first time.
  connect(recentMenu_, &QMenu::aboutToShow, this, &DesktopCommands::FillRecentMenu);
  FillRecentMenu();
  AddItems(file, table_, {"Reload", "-", "SaveScreenshot", "QuickScreenshot", "ScreenshotToClipboard"});
  // File > Record video…: asks for the file and starts, or stops and finishes the file; its
  // start and stop are said on the screen.
  auto* video = new VideoCommands(player_, console_.Timer1(), [this] { return host_.Zoom().Factor(); }, console_);
  // This entry is added here and not with the other File commands, because its callbacks need the
  // video object created just above. It has to be in the table before the AddItems call that names
  // it.
  QAction* record = &table_.Add(
      {.id = "RecordVideo", .caption = tr("Record &video…"),
       .tooltip = tr("Record the lowest window and the tone as a video (.mp4, .webm or .gif); chosen again, stop"),
       .group = QStringLiteral("File"),
       .run = [this, video] {
         video->Action().trigger();
         // A checkable item flips on the click itself, whether or not a recording began. Setting
         // it from Recording() puts it right, for instance when no recording was started.
         if (QAction* item = table_.Find(QStringLiteral("RecordVideo"))) item->setChecked(video->Recording());
       },
       .checked = [video] { return video->Recording(); }});
  // The mark and the message follow the video action's own toggle, so they report a real change of
  // state and not merely a click on the menu item.
  connect(&video->Action(), &QAction::toggled, this, [this, record](bool on) {
    record->setChecked(on);
    Message(on ? tr("Video recording on") : tr("Video recording off"));
  });
  AddItems(file, table_, {"RecordVideo", "-", "SaveState", "LoadState"});
  if (fileExtras) fileExtras(file);
  AddItems(file, table_, {"-", "Quit"});

  // Ids must be spelled as the Add methods build them, such as Speed1_4 for a speed of 0.25. A
  // misspelt one raises no error: its item is just missing.
  AddItems(console_.RunMenu(),
           table_, {"Pause", "Step", "StepOver", "RunToCursor", "ToggleBreakpoint", "WaitForDebugger", "-", "FrameAdvance", "Rewind",
                    "-", ">&Speed", "Speed1_4", "Speed1_2", "Speed1", "Speed2", "Speed4", "Speed8", "SpeedUnlimited",
                    "-", "FastForward", "FastForwardHold", "SlowMotion", "-", "FastForwardRate2", "FastForwardRate4",
                    "FastForwardRate8", "FastForwardRate0", "<", ">&Toggles", "Toggle_0", "Toggle_1", "Toggle_2",
                    "Toggle_3", "Toggle_4", "Toggle_5", "Toggle_6", "Toggle_7", "Toggle_8", "Toggle_9", "Toggle_10",
                    "<", ">Tick &budget", "Budget_5000", "Budget_50000", "Budget_500000", "Budget_5000000",
                    "Budget_max", "<", "-", "Reset"});
  // The item names what it will do: the run may change from the guest's side.
  QAction* pause = table_.Find(QStringLiteral("Pause"));
  // The caption is chosen at each opening, because a breakpoint or a fault can pause the guest
  // without this command being used.
  connect(&console_.RunMenu(), &QMenu::aboutToShow, this, [this, pause] {
    pause->setText(player_.run.Running() ? tr("&Pause") : tr("&Continue"));
  });
  // The zoom commands are made for the whole range from Zoom::Min to Zoom::Max, but this list
  // names the levels one by one, so a wider range needs new ids here.
  AddItems(console_.ViewMenu(), table_,
           {">&Zoom", "Zoom1", "Zoom2", "Zoom3", "Zoom4", "<", "FitToScreen", "Fullscreen", "SmoothScaling", "-", "Debugger", "Output"});
  // The menu bar is the parent, which gives the menu an owner and lets the findChildren search
  // below reach it.
  QMenu* settings = new QMenu(tr("&Settings"), &console_.MenuBar());
  settings->setObjectName(QStringLiteral("SettingsMenu"));
  console_.MenuBar().insertMenu(console_.HelpMenu().menuAction(), settings);
  AddItems(*settings, table_, {"Keys"});
  AddItems(console_.HelpMenu(), table_, {"UsersGuide", "Shortcuts", "-", "About"});
  // The search is recursive, so submenus are included, and each refreshes the check marks when it
  // opens. It has to stay after the building: a menu created later wouldn't be connected.
  for (QMenu* menu : console_.MenuBar().findChildren<QMenu*>()) {
    connect(menu, &QMenu::aboutToShow, &table_, &CommandTable::RefreshStates);
    menu->setToolTipsVisible(true);
  }
}

void DesktopCommands::FillRecentMenu() {
  // Clearing deletes the actions the menu owns, and their connections with them, so refilling
  // leaves no stale items behind.
  recentMenu_->clear();
  const QStringList recent = settings_.Recent();
  for (int i = 0; i < recent.size(); ++i) {
    // A copy for the lambda: opening an image changes the stored list, so an index into it could
    // point to another entry by then.
    const QString path = recent[i];
    // The digit before the path is the item's mnemonic: the first item gets 1, the ninth 9 and the
    // tenth 10 % 10 = 0. From the eleventh on the digits repeat.
    QAction* item = recentMenu_->addAction(QStringLiteral("&%1 %2").arg((i + 1) % 10).arg(path));
    item->setObjectName(QStringLiteral("Recent%1").arg(i));
    connect(item, &QAction::triggered, this, [this, path] { OpenImage(path); });
  }
  recentMenu_->addSeparator();
  QAction* clear = recentMenu_->addAction(tr("&Clear list"), this, [this] { settings_.ClearRecent(); });
  clear->setObjectName(QStringLiteral("ClearRecent"));
  clear->setEnabled(!recent.isEmpty());
}

// The window takes no part: zoom, speed and screenshots concern the whole player, whichever
// window's title menu was opened.
void DesktopCommands::BuildTitleMenu(QMenu& menu, ZavikWin&) {
  const QString prefix = QStringLiteral("Title");
  QMenu* zoom = menu.addMenu(tr("Zoom"));
  for (int z = Zoom::Min; z <= Zoom::Max; ++z) table_.AddCopy(*zoom, QStringLiteral("Zoom%1").arg(z), prefix);
  zoom->addSeparator();
  table_.AddCopy(*zoom, QStringLiteral("FitToScreen"), prefix);
  table_.AddCopy(*zoom, QStringLiteral("Fullscreen"), prefix);
  if (QAction* shot = table_.AddCopy(menu, QStringLiteral("SaveScreenshot"), QString())) shot->setObjectName("TitleScreenshot");
  table_.AddCopy(menu, QStringLiteral("QuickScreenshot"), prefix);
  QMenu* speed = menu.addMenu(tr("Speed"));
  for (const double s : Pace::Speeds) table_.AddCopy(*speed, SpeedId(s), prefix);
  QAction* console = menu.addAction(tr("Console"));
  console->setObjectName(QStringLiteral("TitleConsole"));
  console->setCheckable(true);
  // Read once while the menu is being built, so the mark shows the console's state at that moment.
  console->setChecked(host_.ConsoleVisible());
  connect(console, &QAction::triggered, this, [this](bool on) { host_.SetConsoleVisible(on); });
}

// ---- what the commands do -----------------------------------------------------------------

bool DesktopCommands::OpenImage(const QString& path) {
  // Replaces the running program. The result is true only when the new image was accepted and the
  // player is still going after the reset.
  if (player_.Ended()) return false;
  // Tested before anything is changed, so a refusal leaves the settings, the recording and the
  // running program as they were.
  if (!IsZavikImage(path)) {
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(DialogTitle),
                    tr("%1 is not a ZAVIK image: the running program goes on.").arg(path), QMessageBox::Ok,
                    &console_);
    box.setObjectName(QStringLiteral("NotAnImage"));
    // Plain text keeps Qt from reading a file name that looks like HTML as formatting.
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return false;
  }
  settings_.AddRecent(path);
  const std::string image = QFile::encodeName(path).toStdString();
  // A replay runs the recorded image only: the recording says where another one came.
  if (auto* recorder = dynamic_cast<RecordingHost*>(&player_.host); recorder && image != player_.sh.ChosenImage)
    recorder->Note("image " + EscapeWord(image));
  // The order matters: the image is chosen, the reset starts it, and only then is the budget set,
  // because that depends on the profile of the image now loaded.
  UseImage(player_, image);
  Reset();
  ApplyBudgetOfImage();
  return !player_.Ended();
}

// Chooses the present image again and resets, as OpenImage does, but adds nothing to the recent
// list and leaves the budget alone. Without a chosen image there is nothing to read, so it
// returns.
void DesktopCommands::Reload() {
  if (player_.Ended() || player_.sh.ChosenImage.empty()) return;
  UseImage(player_, player_.sh.ChosenImage);
  Reset();
}

// Sends the same kind of input as the bar's reset toggle, so the player itself does the work.
// OpenImage and Reload rely on this after they have chosen the image.
void DesktopCommands::Reset() {
  if (!player_.Ended()) SendInput(player_, {.kind = InputKind::Toggle, .code = TReset, .on = true});
}

// Changes the host first and refreshes last, since the check marks ask the host for its factor.
// The zoom is stored too, and the constructor applies it at the next start.
void DesktopCommands::SetZoom(Zoom zoom) {
  host_.SetZoom(zoom);
  settings_.SetZoom(zoom);
  table_.RefreshStates();
}

void DesktopCommands::FitToScreen() {
  // The primary screen is the measure, even if the windows stand on another one. Its available
  // area leaves out space reserved by the desktop, such as a task bar.
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  // Width and height grow separately: windows of 640 by 200 and 300 by 480 give 640 by 480, a size
  // neither has, so that both fit. Starting at 1 by 1 keeps the size above zero when no window is
  // shown.
  QSize largest(1, 1);
  for (const ZavikWin* w : host_.Windows())
    if (w->isVisible()) largest = largest.expandedTo(w->ClientSize());
  SetZoom(FittingZoom(largest, screen->availableGeometry().size()));
}

void DesktopCommands::SetFullscreen(bool on) {
  // Returning early keeps Enter and Leave paired: neither is called twice in a row.
  if (on == IsFullscreen()) return;
  if (on) fullscreen_.Enter(settings_.Flag(QStringLiteral("smooth")));
  else fullscreen_.Leave();
  // Kept so that Started can enter fullscreen again in the next run.
  settings_.SetFlag(QStringLiteral("fullscreen"), on);
  table_.RefreshStates();
}

// Puts the visible application windows into one picture at 1x, whatever the zoom, since places and
// sizes are in surface pixels. With no visible window the result is a null image, which callers
// must test for.
QImage DesktopCommands::Screenshot() const {
  std::vector<const ZavikWin*> shown;
  QRect bounds;
  for (const ZavikWin* window : host_.Windows()) {
    if (!window->isVisible()) continue;
    shown.push_back(window);
    // The union with the initial null rectangle is simply the first window's place, so no special
    // case is needed.
    bounds = bounds.united(PlaceOf(*window));
  }
  if (shown.empty()) return {};
  // A lone window needs no composing: its surface is cropped to the client size from the top left
  // corner, and its place on the screen doesn't matter.
  if (shown.size() == 1) {
    const QImage image = SurfaceImage(shown.front()->Scr());
    return image.copy(QRect(QPoint(0, 0), shown.front()->ClientSize()));
  }
  QImage picture(bounds.size(), QImage::Format_ARGB32);
  // A new QImage holds undefined pixels. The fill makes the gaps between windows transparent.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  for (const ZavikWin* window : shown) {
    const QRect place = PlaceOf(*window);
    // Screen places become picture places by subtracting the corner of the bounds: with windows at
    // (100, 50) and (300, 80), the second is drawn at (200, 30). Where windows overlap, the one
    // later in the host's list covers the earlier.
    painter.drawImage(place.topLeft() - bounds.topLeft(), SurfaceImage(window->Scr()), QRect(QPoint(0, 0), place.size()));
  }
  return picture;
}

// False stands both for no visible window and for a failed write, so AskForScreenshot rules out
// the first case before it asks for a name.
bool DesktopCommands::SaveScreenshot(const QString& path) const {
  const QImage picture = Screenshot();
  return !picture.isNull() && picture.save(path, "PNG");
}

QString DesktopCommands::PicturesFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  // Qt gives an empty string when it can't determine the location; the home folder then serves.
  if (folder.isEmpty()) folder = QDir::homePath();
  return folder;
}

// Saves without asking and returns the full path, or an empty string when there was no window or
// the write failed. Both failures are told in a toast, so no dialog interrupts the guest.
QString DesktopCommands::QuickScreenshot() {
  const QImage picture = Screenshot();
  if (picture.isNull()) {
    Message(tr("No application window is shown"));
    return {};
  }
  const QString folder = PicturesFolder();
  // The pictures folder may not exist yet. If it can't be made, the save below fails and reports
  // the path.
  QDir().mkpath(folder);
  // Only the last suffix is dropped, so demo.v2.bin gives demo.v2. With no image chosen the stem
  // is empty and the name starts with zavik instead.
  const QString stem = QFileInfo(QFile::decodeName(player_.sh.ChosenImage.c_str())).completeBaseName();
  const QString base = QStringLiteral("%1-%2").arg(stem.isEmpty() ? QStringLiteral("zavik") : stem,
                                                   QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")));
  QString name = base + QStringLiteral(".png");
  // The time goes down to seconds only, so a second picture within the same second would meet an
  // existing file. It gets -2 before the suffix, the next one -3, and nothing is overwritten.
  for (int n = 2; QFileInfo::exists(QDir(folder).filePath(name)); ++n) name = QStringLiteral("%1-%2.png").arg(base).arg(n);
  const QString path = QDir(folder).filePath(name);
  if (!picture.save(path, "PNG")) {
    Message(tr("Cannot write %1").arg(path));
    return {};
  }
  // Reached only after a successful save, so a failed one leaves the clipboard untouched.
  if (settings_.Flag(QStringLiteral("screenshot-clipboard"))) QGuiApplication::clipboard()->setImage(picture);
  Message(tr("Screenshot saved: %1").arg(name));
  return path;
}

void DesktopCommands::AskForScreenshot() {
  // Spares the user a file dialog when there is nothing to save. This picture is thrown away:
  // SaveScreenshot takes a new one after the dialog, so the file shows the windows as they are
  // then.
  if (Screenshot().isNull()) {
    QMessageBox::information(&console_, QString::fromLatin1(DialogTitle), tr("No application window is shown."));
    return;
  }
  const QString stem = QFileInfo(QFile::decodeName(player_.sh.ChosenImage.c_str())).completeBaseName();
  QString folder = PicturesFolder();
  // Unlike QuickScreenshot, this doesn't create the folder. It is only the dialog's starting
  // place, so a missing one is replaced by the home folder.
  if (!QDir(folder).exists()) folder = QDir::homePath();
  const QString name = QStringLiteral("%1-%2.png")
                           .arg(stem.isEmpty() ? QStringLiteral("zavik") : stem,
                                QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")));
  QFileDialog dialog(&console_, tr("Save screenshot"), QDir(folder).filePath(name), tr("PNG images (*.png)"));
  dialog.setObjectName(QStringLiteral("ScreenshotDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Adds the suffix when the user types a name without one. SaveScreenshot writes PNG data
  // whatever the name says.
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
  // The filter can be set to all files, so the choice may be anything; OpenImage checks the
  // signature and shows the refusal.
  OpenImage(dialog.selectedFiles().first());
}

// Builds the line that Desktop::ShowStatus puts on the console. The end of the program is tested
// first, then running, so the pause reason is only asked for while the guest is stopped.
QString DesktopCommands::StatusText() const {
  if (player_.Ended()) return tr("ended");
  const RunControl& run = player_.run;
  if (run.Running()) return tr("running, %1").arg(pace_.Readout());
  QString why;
  switch (run.Reason()) {
    case PauseReason::Breakpoint: {
      why = tr("paused at a breakpoint");
      // The hit adds its kind and, if there is one, its place in brackets. Without a recorded hit
      // the plain phrase stands.
      if (const auto& hit = player_.dbg.LastHit())
        why += QStringLiteral(" (%1%2)").arg(QString::fromLatin1(BreakKindName(hit->kind)),
                                             hit->where.empty() ? QString() : QStringLiteral(" ") + QString::fromStdString(hit->where));
      break;
    }
    case PauseReason::Step: why = tr("paused after a step"); break;
    case PauseReason::ApiToggle: why = tr("paused at a system call (API)"); break;
    case PauseReason::Fault: why = tr("paused: the guest did something the machine refuses (see the log)"); break;
    case PauseReason::Tick: why = tr("paused after a frame advance"); break;
    case PauseReason::End: why = tr("ended"); break;
    // A pause by the toggle needs no explanation, so it shares the plain word with the case of no
    // reason. The switch has no default: a new PauseReason needs its own case, or the text would
    // begin with the address.
    case PauseReason::Toggle:
    case PauseReason::None: why = tr("paused"); break;
  }
  // The address is padded to eight hexadecimal digits, so 0x1a2f is shown as 00001A2F. Only the
  // number is put in upper case, not the sentence.
  return why + tr(" at %1").arg(QString::number(player_.cpu.EIP, 16).rightJustified(8, QLatin1Char('0')).toUpper());
}

QString DesktopCommands::UsersGuidePath() {
  const QString app = QCoreApplication::applicationDirPath();
  // Tried in order: two places relative to the program's folder, as in an installed tree, then the
  // source folder fixed when the program was built. The first existing file wins, with the ".."
  // parts and links resolved; an empty result means none was found.
  const QStringList candidates = {app + QStringLiteral("/../share/doc/zavik/user-guide.md"),
                                  app + QStringLiteral("/../share/zavik/doc/user-guide.md"),
                                  QStringLiteral(ZAVIK_SOURCE_DIR "/docs/user-guide.md")};
  for (const QString& path : candidates)
    if (QFileInfo(path).isFile()) return QFileInfo(path).canonicalFilePath();
  return {};
}

void DesktopCommands::ShowUsersGuide() {
  const QString path = UsersGuidePath();
  if (path.isEmpty()) {
    QMessageBox::information(&console_, QString::fromLatin1(DialogTitle), tr("The user's guide is not installed."));
    return;
  }
  // Shown without blocking, so the guide can stay open beside the running guest. That is why it
  // lives on the heap and deletes itself on closing; a local dialog would vanish when this method
  // returns.
  auto* dialog = new QDialog(&console_);
  dialog->setObjectName(QStringLiteral("UsersGuide"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(tr("ZAVIK player: user's guide"));
  auto* browser = new QTextBrowser(dialog);
  browser->setObjectName(QStringLiteral("UsersGuideText"));
  browser->setOpenExternalLinks(true);
  // The resource type is named so that the text is rendered as Markdown and not left to detection.
  browser->setSource(QUrl::fromLocalFile(path), QTextDocument::MarkdownResource);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(browser);
  dialog->resize(760, 640);
  dialog->show();
}

void DesktopCommands::ShowShortcuts() {
  QMessageBox box(QMessageBox::Information, tr("Keyboard shortcuts"), table_.ShortcutList(), QMessageBox::Ok, &console_);
  box.setObjectName(QStringLiteral("ShortcutsBox"));
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void DesktopCommands::ShowKeysDialog() {
  KeysDialog dialog(table_, &console_);
  dialog.exec();
}

// The font's path decides two lines: when it is empty, a sentence about the substitute font takes
// its place and the data folder reads as not found; otherwise the data folder is the one that
// holds the font.
QString DesktopCommands::AboutText() const {
  const QString font = player_.sh.FontBitmapPath.empty()
                           ? tr("no font bitmap was found: text is drawn in a substitute font")
                           : QFile::decodeName(player_.sh.FontBitmapPath.c_str());
  const QString data = player_.sh.FontBitmapPath.empty()
                           ? QString()
                           : QFileInfo(QFile::decodeName(player_.sh.FontBitmapPath.c_str())).absolutePath();
  // The numbers refer to the order of the arguments, not of the text, so %6, the profile, appears
  // before %5, the rewind memory. All six go into a single arg call, which replaces them in one
  // pass: a path containing something like %4 is left as it is.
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
  QMessageBox box(QMessageBox::Information, tr("About ZAVIK player"), AboutText(), QMessageBox::Ok, &console_);
  box.setObjectName(QStringLiteral("AboutBox"));
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace zavik
