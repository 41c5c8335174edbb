// The desktop's front end in-process: the debugger's keys do what its buttons do wherever
// the focus is, frame advance runs one tick a press, a changed speed runs the guest's clock
// with its ticks, a quick save says so on the screen, a key given to a command works, a
// conflict is refused and the key outlives a restart, and a session that used the debugger,
// a state load and a change of speed replays identically in zavik-run.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QMenu>
#include <QGuiApplication>
#include <QScreen>
#include <QProcess>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTest>

#include <span>

#include "core/disasm.h"
#include "core/machine.h"
#include "desktop_rig.h"
#include "host/qt/command_table.h"
#include "host/qt/keys_dialog.h"
#include "host/qt/zavik_win.h"
#include "services/state.h"
#include "session/record.h"
#include "session/snapshot_ring.h"
#include "support/testkit.h"

namespace zavik::test {
namespace {

bool WindowShown(const QtHost& host) {
  for (const ZavikWin* w : host.Windows())
    if (w->isVisible()) return true;
  return false;
}

// Starts the rig, waits for the application window and pauses the guest there.
void StartPaused(DesktopRig& rig) {
  ASSERT_TRUE(rig.desktop.Start());
  ASSERT_TRUE(DesktopRig::RunUntil([&] { return WindowShown(rig.host) && rig.player.cpu.InstrCount > 100; }));
  rig.desktop.Table().Find("Pause")->trigger();
  ASSERT_FALSE(rig.player.run.Running());
}

struct RunState {
  uint32_t eip = 0;
  int32_t instructions = 0;
  bool running = false;
  bool stepping = false;
  bool operator==(const RunState&) const = default;
};

void PrintTo(const RunState& s, std::ostream* out) {
  *out << "eip " << std::hex << s.eip << std::dec << ", " << s.instructions << " instructions, "
       << (s.running ? "running" : "paused") << (s.stepping ? ", step mode" : "");
}

RunState StateOf(const Player& p) { return {p.cpu.EIP, p.cpu.InstrCount, p.run.Running(), p.run.StepMode()}; }

// Steps on to the loop's call: a pause at the same instruction in every rig.
void PauseAtTheCall(DesktopRig& rig) {
  const std::span<const uint8_t> code(rig.player.cpu.CodeMemory.data(), rig.player.cpu.CodeMemory.size);
  for (int i = 0; i < 12 && Disassemble(code, rig.player.cpu.EIP).flow != Flow::Call; ++i) {
    SendInput(rig.player, {.kind = InputKind::Debug, .code = static_cast<int>(DebugVerb::StepInto)});
    ASSERT_TRUE(DesktopRig::RunUntil([&] { return !rig.player.run.Running(); }));
  }
  ASSERT_EQ(Disassemble(code, rig.player.cpu.EIP).flow, Flow::Call);
  rig.player.run.SetStepMode(false);
}

// Makes the widget's window the active one, as a click on it would.
void Activate(QWidget& w) {
  w.show();
  w.raise();
  w.activateWindow();
  QApplication::setActiveWindow(w.window());
  EXPECT_TRUE(QTest::qWaitForWindowActive(w.window(), 3000));
  // Another window shown meanwhile (a slow machine) may take the activation: asked again.
  EXPECT_TRUE(DesktopRig::RunUntil([&] {
    if (QApplication::activeWindow() == w.window()) return true;
    w.activateWindow();
    QApplication::setActiveWindow(w.window());
    return false;
  }, 10000));
  DesktopRig::RunUntil([] { return false; }, 100);
}

// A debugger key against its button: from the same pause, the same state once the guest
// has paused again (or, for a continue, once it runs).
struct DebuggerKey {
  const char* name;
  Qt::Key key;
  const char* button;
  int presses;  // from the pause: steps that reach the call first
};

void PrintTo(const DebuggerKey& k, std::ostream* out) { *out << k.name; }

class DebuggerKeys : public ::testing::TestWithParam<DebuggerKey> {};

// Each press from the same pause, and its state after the guest has settled.
RunState PressAndSettle(bool byKey, const DebuggerKey& k) {
  FreshSettings fresh;
  DesktopRig rig(Guest("calls"));
  StartPaused(rig);
  PauseAtTheCall(rig);
  const int32_t start = rig.player.cpu.InstrCount;
  DebuggerPanel& panel = rig.desktop.Debugger();
  panel.ShowPanel();
  Activate(panel);
  // The focus in the memory view: keys still reach the commands.
  panel.Memory().setFocus();
  QPushButton* button = panel.findChild<QPushButton*>(QString::fromLatin1(k.button) + "Button");
  EXPECT_NE(button, nullptr);
  for (int i = 0; i < k.presses; ++i) {
    const int32_t before = rig.player.cpu.InstrCount;
    if (byKey) QTest::keyClick(panel.windowHandle(), k.key);
    else if (button) button->click();
    // A continue has run once the guest runs; a step once it has run an instruction and
    // paused again (a loaded machine may deliver the key late: the next press waits).
    if (k.key == Qt::Key_F5) {
      EXPECT_TRUE(DesktopRig::RunUntil([&] { return rig.player.run.Running(); }, 10000));
    } else {
      EXPECT_TRUE(DesktopRig::RunUntil(
          [&] { return rig.player.cpu.InstrCount != before && !rig.player.run.Running(); }, 10000))
          << "press " << i + 1 << " ran nothing";
    }
  }
  DesktopRig::RunUntil([] { return false; }, 100);
  RunState s = StateOf(rig.player);
  s.instructions = k.key == Qt::Key_F5 ? 0 : s.instructions - start;  // a continue runs on
  s.eip = k.key == Qt::Key_F5 ? 0 : s.eip;
  return s;
}

TEST_P(DebuggerKeys, DoWhatTheirButtonsDo) {
  const DebuggerKey& k = GetParam();
  const RunState byButton = PressAndSettle(false, k);
  const RunState byKey = PressAndSettle(true, k);
  EXPECT_EQ(byKey, byButton);
}

INSTANTIATE_TEST_SUITE_P(Table, DebuggerKeys,
                         ::testing::Values(DebuggerKey{"F5_Continue", Qt::Key_F5, "Pause", 1},
                                           DebuggerKey{"F10_StepOver", Qt::Key_F10, "StepOver", 4},
                                           DebuggerKey{"F11_StepInto", Qt::Key_F11, "Step", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameAdvance, RunsOneTickAPress) {
  DesktopRig rig(Guest("calls"));
  StartPaused(rig);
  // The pause's own tick has begun: each press then runs the next tick whole.
  for (int press = 1; press <= 3; ++press) {
    SCOPED_TRACE(press);
    const int32_t before = rig.player.cpu.InstrCount;
    rig.desktop.Table().Find("FrameAdvance")->trigger();
    ASSERT_TRUE(DesktopRig::RunUntil([&] { return rig.player.cpu.InstrCount != before && !rig.player.run.Running(); }));
    DesktopRig::RunUntil([] { return false; }, 120);  // ticks come on; none may run the guest
    EXPECT_EQ(rig.player.cpu.InstrCount - before, rig.player.cpu.TickBudget);
    EXPECT_EQ(rig.player.run.Reason(), PauseReason::Tick);
  }
}

TEST(Speed, AtFourTimesTheGuestsClockRunsTwentyMillisecondsATick) {
  DesktopRig rig(Guest("calls"));
  ASSERT_TRUE(rig.desktop.Start());
  ASSERT_TRUE(DesktopRig::RunUntil([&] { return WindowShown(rig.host); }));
  rig.desktop.Table().Find("Speed4")->trigger();
  EXPECT_EQ(rig.desktop.Messages().Shown(), "Speed 4x");
  DesktopRig::RunUntil([] { return false; }, 60);
  const int32_t clock = rig.player.svc.ClockMs;
  const uint64_t ticks = rig.player.run.Ticks();
  ASSERT_TRUE(DesktopRig::RunUntil([&] { return rig.player.run.Ticks() >= ticks + 100; }));
  const int64_t ran = static_cast<int64_t>(rig.player.run.Ticks() - ticks);
  // The clock refreshes every 25 ms of the guest's time: it stands at most that behind.
  EXPECT_NEAR(rig.player.svc.ClockMs - clock, ran * 20, 25) << ran << " ticks";
  rig.desktop.Table().Find("Speed1")->trigger();
  EXPECT_EQ(rig.desktop.Speed().Speed(), 1);
}

TEST(Messages, AQuickSaveSaysSo) {
  DesktopRig rig(Guest("calls"));
  ASSERT_TRUE(rig.desktop.Start());
  ASSERT_TRUE(DesktopRig::RunUntil([&] { return WindowShown(rig.host); }));
  rig.desktop.Table().Find("QuickSave3")->trigger();
  ASSERT_TRUE(DesktopRig::RunUntil([&] { return !rig.desktop.Messages().Shown().isEmpty(); }));
  EXPECT_EQ(rig.desktop.Messages().Shown(), "State 3 saved");
  // The slot keeps a picture of the windows, which its menu item shows.
  EXPECT_TRUE(QFile::exists(rig.desktop.Snapshots().SlotPicturePath(3)));
  auto* loads = rig.console().FileMenu().findChild<QMenu*>("QuickLoadMenu");
  ASSERT_NE(loads, nullptr);
  Q_EMIT loads->aboutToShow();
  EXPECT_FALSE(rig.desktop.Table().Find("QuickLoad3")->icon().isNull());
  EXPECT_TRUE(rig.desktop.Table().Find("QuickLoad4")->icon().isNull());
  rig.desktop.Table().Find("QuickLoad3")->trigger();
  EXPECT_EQ(rig.desktop.Messages().Shown(), "State 3 loaded");
}

TEST(KeyBindings, ABoundKeyWorksAConflictIsRefusedAndTheKeyOutlivesARestart) {
  FreshSettings fresh;
  const QKeySequence key(Qt::CTRL | Qt::Key_J);
  {
    QtHost host;
    Player player(host, ZAVIK_DESKTOP, Guest("calls"));
    Desktop desktop(host, player);
    CommandTable& table = desktop.Table();
    KeysDialog dialog(table, &desktop.Console());
    dialog.Select("Zoom2");
    dialog.Editor().setKeySequence(key);
    EXPECT_TRUE(dialog.SetSelected()) << dialog.Message().text().toStdString();
    EXPECT_EQ(table.Find("Zoom2")->shortcut(), key);
    // Another command's key is refused, with a message that names who holds it.
    dialog.Select("Zoom3");
    dialog.Editor().setKeySequence(key);
    EXPECT_FALSE(dialog.SetSelected());
    EXPECT_TRUE(dialog.Message().text().contains("\"2x\"")) << dialog.Message().text().toStdString();
    EXPECT_EQ(table.Find("Zoom3")->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_3));
    // The key runs its command from the console.
    ASSERT_TRUE(desktop.Start());
    ASSERT_TRUE(DesktopRig::RunUntil([&] { return WindowShown(host); }));
    Activate(desktop.Console());
    desktop.Commands().SetZoom(Zoom::Clamped(4));
    QTest::keyClick(desktop.Console().windowHandle(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(host.Zoom().Factor(), 2) << "the key did not run its command";
    desktop.Commands().SetZoom(Zoom::Clamped(1));
  }
  // Started again: the key is the one given.
  QtHost host;
  Player player(host, ZAVIK_DESKTOP, Guest("calls"));
  Desktop desktop(host, player);
  EXPECT_EQ(desktop.Table().Find("Zoom2")->shortcut(), key);
  EXPECT_TRUE(desktop.Table().ShortcutList().contains(key.toString(QKeySequence::NativeText)));
}

TEST(RecordedDebugSession, ReplaysIdenticallyInZavikRun) {
  FreshSettings fresh;
  const std::string recording = TempDir("debug-session") + "/session.rec";
  {
    QtHost host;
    RecordingHost recorder(host, recording);
    ASSERT_TRUE(recorder.Ok());
    Player player(recorder, ZAVIK_DESKTOP, Guest("calls"));
    recorder.Attach(player);
    Desktop desktop(host, player);
    ASSERT_TRUE(desktop.Start());
    ASSERT_TRUE(DesktopRig::RunUntil([&] { return WindowShown(host) && player.cpu.InstrCount > 100; }));
    CommandTable& table = desktop.Table();
    DebuggerPanel& panel = desktop.Debugger();
    table.Find("QuickSave1")->trigger();
    table.Find("Pause")->trigger();
    panel.ShowPanel();
    panel.Refresh();
    // A breakpoint set by the panel on a row below EIP, then continue to it, steps, a
    // removal, a change of speed and a load of the quick slot.
    panel.ToggleBreakpointAtRow(2);
    ASSERT_EQ(player.dbg.List().size(), 1u);
    const uint32_t at = player.dbg.List()[0].address;
    table.Find("Pause")->trigger();
    ASSERT_TRUE(DesktopRig::RunUntil([&] { return !player.run.Running(); }));
    EXPECT_EQ(player.cpu.EIP, at);
    for (const char* step : {"Step", "StepOver", "StepOver"}) {
      table.Find(step)->trigger();
      ASSERT_TRUE(DesktopRig::RunUntil([&] { return !player.run.Running() && player.run.Reason() == PauseReason::Step; }));
    }
    panel.RemoveAllBreakpoints();
    table.Find("Speed2")->trigger();
    table.Find("Pause")->trigger();
    DesktopRig::RunUntil([] { return false; }, 200);
    table.Find("QuickLoad1")->trigger();
    DesktopRig::RunUntil([] { return false; }, 200);
    table.Find("Speed1")->trigger();
    DesktopRig::RunUntil([] { return false; }, 100);
    table.Find("Quit")->trigger();
    ASSERT_TRUE(player.Ended());
  }
  const std::string text = Slurp(recording);
  for (const char* line : {" debug break-add code ", " debug continue", " debug step-into", " debug step-over",
                           " debug break-clear", " speed 0x1p+1", " load-state ", " end 0"})
    EXPECT_NE(text.find(line), std::string::npos) << "the recording has no" << line;
  QProcess replay;
  replay.start(ZAVIK_RUN, {QStringLiteral("--replay"), QString::fromStdString(recording)});
  ASSERT_TRUE(replay.waitForFinished(60000));
  EXPECT_EQ(replay.readAllStandardOutput().toStdString(), "replay: identical\n")
      << replay.readAllStandardError().toStdString();
  EXPECT_EQ(replay.exitCode(), 0);
}

}  // namespace
}  // namespace zavik::test

namespace zavik::test {
namespace {

TEST(Tooltips, EveryToggleSaysWhatItDoesAndTheRunOnesTheirKey) {
  DesktopRig rig(Guest("calls"));
  for (int i = 0; i < ToggleCount; ++i) {
    SCOPED_TRACE(ToggleCaptions[i]);
    EXPECT_FALSE(rig.console().Check1(i).toolTip().isEmpty());
  }
  EXPECT_TRUE(rig.console().Check1(TEmu).toolTip().endsWith("(F5)")) << rig.console().Check1(TEmu).toolTip().toStdString();
  EXPECT_TRUE(rig.console().Check1(TReset).toolTip().endsWith("(Ctrl+Shift+R)"));
  // Every command of the menus has a tooltip, with its key when it has one.
  for (const Command* c : rig.desktop.Table().Commands()) {
    SCOPED_TRACE(c->id.toStdString());
    const QAction* a = rig.desktop.Table().Find(c->id);
    EXPECT_FALSE(a->toolTip().isEmpty());
    if (!a->shortcut().isEmpty()) {
      EXPECT_TRUE(a->toolTip().contains(a->shortcut().toString(QKeySequence::NativeText)));
    }
  }
}

// The console's status line says why the guest is paused.
TEST(StatusLine, SaysWhyTheGuestIsPaused) {
  DesktopRig rig(Guest("calls"));
  StartPaused(rig);
  const Emu& emu = rig.console();
  auto status = [&] {
    DesktopRig::RunUntil([] { return false; }, 300);
    return emu.Status().text().toStdString();
  };
  EXPECT_EQ(status().rfind("paused at ", 0), 0u) << status();
  rig.desktop.Table().Find("Step")->trigger();
  ASSERT_TRUE(DesktopRig::RunUntil([&] { return rig.player.run.Reason() == PauseReason::Step; }));
  EXPECT_EQ(status().rfind("paused after a step", 0), 0u) << status();
  SendInput(rig.player, {.kind = InputKind::Debug, .code = static_cast<int>(DebugVerb::BreakAdd), .address = rig.player.cpu.EIP, .length = 1, .detail = static_cast<int>(BreakKind::Code)});
  rig.desktop.Table().Find("Pause")->trigger();
  ASSERT_TRUE(DesktopRig::RunUntil([&] { return rig.player.run.Reason() == PauseReason::Breakpoint; }));
  EXPECT_EQ(status().rfind("paused at a breakpoint (code)", 0), 0u) << status();
  rig.player.ToggleClicked(TApi, true);
  SendInput(rig.player, {.kind = InputKind::Debug, .code = static_cast<int>(DebugVerb::BreakClear)});
  rig.desktop.Table().Find("Pause")->trigger();
  DesktopRig::RunUntil([] { return false; }, 200);
  rig.desktop.Table().Find("Speed2")->trigger();
  EXPECT_EQ(status().rfind("running, 2x, ", 0), 0u) << status();
}

TEST(StepOver, IsSilentInTheLog) {
  DesktopRig rig(Guest("calls"));
  StartPaused(rig);
  PauseAtTheCall(rig);
  rig.player.con.Log.Clear();
  rig.desktop.Table().Find("StepOver")->trigger();
  ASSERT_TRUE(DesktopRig::RunUntil([&] { return rig.player.run.Reason() == PauseReason::Step; }));
  for (size_t i = 0; i < rig.player.con.Log.LineCount(); ++i)
    EXPECT_EQ(rig.player.con.Log.Line(i).rfind("BREAK", 0), std::string::npos) << rig.player.con.Log.Line(i);
}

TEST(DebuggerWindow, OpensOnTheScreenAndKeepsItsPlace) {
  QRect kept;
  {
    DesktopRig rig(Guest("calls"));
    DebuggerPanel& panel = rig.desktop.Debugger();
    panel.ShowPanel();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(room.contains(QRect(panel.pos(), panel.size()))) << room.x() << "," << room.y() << " " << room.width() << "x" << room.height() << " " << panel.x() << "," << panel.y() << " " << panel.width() << "x"
                                                 << panel.height();
    panel.setGeometry(panel.x() + 5, panel.y() + 5, 500, 400);
    kept = panel.geometry();
  }
  QtHost host;
  Player player(host, ZAVIK_DESKTOP, Guest("calls"));
  Desktop desktop(host, player);
  desktop.Debugger().ShowPanel();
  EXPECT_EQ(desktop.Debugger().geometry(), kept);
}

// The pictures of the user's guide: with ZAVIK_DOC_IMAGES set to docs/images, written there.
TEST(GuidePictures, TheConsoleTheDebuggerAndTheKeys) {
  DesktopRig rig(Guest("calls"));
  StartPaused(rig);
  rig.console().show();
  DebuggerPanel& panel = rig.desktop.Debugger();
  panel.ShowPanel();
  panel.resize(900, 620);
  KeysDialog keys(rig.desktop.Table(), &rig.console());
  keys.show();
  keys.Select("QuickScreenshot");
  DesktopRig::RunUntil([] { return false; }, 400);
  const struct {
    QWidget* widget;
    const char* name;
  } pictures[] = {{&rig.console(), "console.png"}, {&panel, "debugger.png"}, {&keys, "keys.png"}};
  const QString folder = qEnvironmentVariable("ZAVIK_DOC_IMAGES");
  for (const auto& p : pictures) {
    const QImage image = p.widget->grab().toImage();
    EXPECT_FALSE(image.isNull()) << p.name;
    if (!folder.isEmpty()) {
      QDir().mkpath(folder);
      EXPECT_TRUE(image.save(QDir(folder).filePath(QString::fromLatin1(p.name)), "PNG")) << p.name;
    }
  }
}

}  // namespace
}  // namespace zavik::test

namespace zavik::test {
namespace {

TEST(Help, TheUsersGuideOpensAndItsPicturesAreThere) {
  DesktopRig rig(Guest("calls"));
  rig.desktop.Table().Find("UsersGuide")->trigger();
  auto* text = rig.console().findChild<QTextBrowser*>("UsersGuideText");
  ASSERT_NE(text, nullptr) << "no guide was shown";
  EXPECT_TRUE(text->toPlainText().contains("ZAVIK player: user's guide")) << text->toPlainText().left(200).toStdString();
  // Every picture it names is in the tree.
  QFile guide(DesktopCommands::UsersGuidePath());
  ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
  const QString markdown = QString::fromUtf8(guide.readAll());
  const QRegularExpression picture(R"(\]\((images/[^)]+\.png)\))");
  int pictures = 0;
  for (auto match = picture.globalMatch(markdown); match.hasNext(); ++pictures) {
    const QString name = match.next().captured(1);
    EXPECT_TRUE(QFileInfo(QFileInfo(guide).dir().filePath(name)).isFile()) << name.toStdString();
  }
  EXPECT_GT(pictures, 0);
}

}  // namespace
}  // namespace zavik::test

namespace zavik::test {
namespace {

// Fast-forward while held, from the application's window: its keys are the player's, the
// application sees neither the press nor the release.
TEST(Speed, FastForwardLastsWhileItsKeyIsHeld) {
  DesktopRig rig(Guest("signals_all"));  // logs every key signal
  ASSERT_TRUE(rig.desktop.Start());
  ASSERT_TRUE(DesktopRig::RunUntil([&] { return WindowShown(rig.host); }));
  ZavikWin& window = *rig.host.Windows().front();
  rig.player.con.Set(TSignal, true);
  rig.player.con.Log.Clear();
  QTest::keyPress(&window, Qt::Key_Space, Qt::ControlModifier);
  EXPECT_EQ(rig.desktop.Speed().Speed(), rig.desktop.Speed().FastForwardRate());
  QTest::keyPress(&window, Qt::Key_Space, Qt::ControlModifier, -1);  // held: no second change
  QTest::keyRelease(&window, Qt::Key_Space, Qt::NoModifier);
  EXPECT_EQ(rig.desktop.Speed().Speed(), 1);
  // The latched one, from the same window.
  QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(rig.desktop.Speed().Speed(), rig.desktop.Speed().FastForwardRate());
  QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(rig.desktop.Speed().Speed(), 1);
  // It sees the Ctrl key itself, but neither Space nor F, pressed or let go.
  for (size_t i = 0; i < rig.player.con.Log.LineCount(); ++i) {
    const std::string& line = rig.player.con.Log.Line(i);
    EXPECT_TRUE(line.find("020") == std::string::npos && line.find("046") == std::string::npos) << line;
  }
}

}  // namespace
}  // namespace zavik::test

namespace zavik::test {
namespace {

// The screenshot key saves a time-stamped picture in the user's pictures folder (XDG) and
// says its name; a rewind says how far it went.
TEST(Messages, AScreenshotAndARewindSaySo) {
  const QString pictures = QString::fromStdString(TempDir("pictures"));
  {
    // The pictures folder as the desktop's own settings name it.
    QFile dirs(qEnvironmentVariable("XDG_CONFIG_HOME") + "/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write(("XDG_PICTURES_DIR=\"" + pictures + "\"\n").toUtf8());
  }
  DesktopRig rig(Guest("calls"));
  ASSERT_TRUE(rig.desktop.Start());
  ASSERT_TRUE(DesktopRig::RunUntil([&] { return WindowShown(rig.host); }));
  rig.desktop.Table().Find("QuickScreenshot")->trigger();
  const QStringList saved = QDir(pictures).entryList({"calls-*.png"});
  ASSERT_EQ(saved.size(), 1) << pictures.toStdString();
  EXPECT_TRUE(QRegularExpression(R"(^calls-\d{8}-\d{6}\.png$)").match(saved.first()).hasMatch()) << saved.first().toStdString();
  EXPECT_EQ(rig.desktop.Messages().Shown(), "Screenshot saved: " + saved.first());
  EXPECT_EQ(QImage(QDir(pictures).filePath(saved.first())), rig.desktop.Commands().Screenshot());
  QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") + "/user-dirs.dirs");

  ASSERT_TRUE(DesktopRig::RunUntil([&] { return rig.desktop.Snapshots().Ticks() > 2 * RewindEveryTicks + 5; }, 15000));
  rig.desktop.Table().Find("Rewind")->trigger();
  EXPECT_TRUE(QRegularExpression(R"(^Rewound [12] s$)").match(rig.desktop.Messages().Shown()).hasMatch())
      << rig.desktop.Messages().Shown().toStdString();
}

}  // namespace
}  // namespace zavik::test

namespace zavik::test {
namespace {

// Fullscreen with smooth scaling: the window fills the screen as far as its shape allows,
// the pointer still lands on the surface pixel under it, and leaving gives the zoom back.
TEST(Fullscreen, SmoothScalingFillsTheScreenAndLeavingGivesTheZoomBack) {
  DesktopRig rig(Guest("calls"));
  ASSERT_TRUE(rig.desktop.Start());
  ASSERT_TRUE(DesktopRig::RunUntil([&] { return WindowShown(rig.host); }));
  ZavikWin& window = *rig.host.Windows().front();
  const QSize before = window.size();
  rig.desktop.Table().Find("SmoothScaling")->trigger();
  rig.desktop.Commands().SetFullscreen(true);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QSize client = window.ClientSize();
  const double scale = std::min(double(screen.width()) / client.width(), double(screen.height()) / client.height());
  EXPECT_TRUE(window.Filled());
  EXPECT_EQ(window.size(), QSize(int(client.width() * scale), int(client.height() * scale)));
  // At least as large as the largest whole zoom would show it.
  EXPECT_GE(window.width(), client.width() * FittingZoom(client, screen.size()).Factor());
  EXPECT_LE(std::abs(window.geometry().center().x() - screen.center().x()), 1);
  EXPECT_EQ(window.ToSurfacePoint(QPointF(window.width() / 2.0, window.height() / 2.0)),
            QPointF(client.width() / 2, client.height() / 2));
  const QImage shown = window.grab().toImage();
  EXPECT_EQ(shown.size(), window.size());
  rig.desktop.Commands().SetFullscreen(false);
  EXPECT_FALSE(window.Filled());
  EXPECT_EQ(window.size(), before);
  rig.desktop.Table().Find("SmoothScaling")->trigger();
}

}  // namespace
}  // namespace zavik::test

namespace zavik::test {
namespace {

// The debugger follows a running guest a few times a second: its registers move on.
TEST(DebuggerWindow, FollowsTheGuestWhileItRuns) {
  DesktopRig rig(Guest("calls"));
  ASSERT_TRUE(rig.desktop.Start());
  ASSERT_TRUE(DesktopRig::RunUntil([&] { return WindowShown(rig.host); }));
  DebuggerPanel& panel = rig.desktop.Debugger();
  panel.ShowPanel();
  const QString first = panel.Registers().item(0, 1)->text();  // EAX, counted up by the loop
  EXPECT_TRUE(DesktopRig::RunUntil([&] { return panel.Registers().item(0, 1)->text() != first; }, 3000))
      << "the registers stood still while the guest ran";
  EXPECT_TRUE(rig.player.run.Running());
}

}  // namespace
}  // namespace zavik::test
