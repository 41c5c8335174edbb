#include "host/qt/qt_host.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSoundEffect>
#include <QTime>
#include <QUrl>
#include <cmath>
#include <iostream>

#include "console/system.h"
#include "host/qt/dialogs.h"
#include "host/qt/emu.h"
#include "host/qt/opener.h"
#include "host/qt/qt_window.h"
#include "host/qt/window_font.h"
#include "host/qt/zavik_win.h"

namespace zavik {

QtHost::QtHost() = default;
QtHost::~QtHost() = default;

void QtHost::Attach(System& player, Emu& console) {
  player_ = &player;
  console_ = &console;
}

void QtHost::Detach() {
  player_ = nullptr;
  console_ = nullptr;
}

bool QtHost::MessageBox(const std::string& text, BoxIcon icon, BoxButtons buttons) {
  RepaintWindows();
  return ShowMessageBox(text, icon, buttons);
}

void QtHost::EndingBox(const std::string& text, BoxIcon icon, const std::string& reason) {
  RepaintWindows();
  // A player started from a file manager has no standard error: the reason is also the
  // box's details.
  ShowMessageBox(text, icon, BoxButtons::Ok, reason);
}

std::optional<std::string> QtHost::ChooseFile(const std::string& title, const std::string& filter,
                                              std::string&) {
  return ShowFileDialog(title, filter);
}

ScreenSize QtHost::Screen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  const QSize size = zoom_.ToSurface(screen->availableGeometry().size());
  return {size.width(), size.height()};
}

// A yield comes after every traced comparison, so millions of times a second, while one
// pass of the event loop costs microseconds even with nothing to do. Within a millisecond
// of the last pass the yield returns at once: everything a pass delivers (input, toggle
// clicks, timers, repaints) arrives at a moment of the host's choosing anyway, and a
// millisecond later is a moment it could have chosen, a twentieth of a tick. A yield after
// a pause of a millisecond or more, as in every waiting loop, always runs the pass.
void QtHost::ProcessEvents() {
  using Clock = std::chrono::steady_clock;
  constexpr auto Interval = std::chrono::milliseconds(1);
  if (Clock::now() - eventsProcessed_ < Interval) return;
  RepaintWindows();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  eventsProcessed_ = Clock::now();
}

namespace {
constexpr double Day = 86400.0;
double InDay(double t) { return t - Day * std::floor(t / Day); }
}  // namespace

double QtHost::TimeOfDay() {
  if (tickClock_) return InDay(tickTime_);
  return InDay(QTime::currentTime().msecsSinceStartOfDay() / 1000.0 + clockOffset_);
}

void QtHost::ContinueClockFrom(double timeOfDay) {
  if (tickClock_) {
    tickTime_ = timeOfDay;
    return;
  }
  clockOffset_ = 0;
  clockOffset_ = timeOfDay - TimeOfDay();
}

void QtHost::UseTickClock(bool on) {
  if (on == tickClock_) return;
  const double now = TimeOfDay();
  tickClock_ = on;
  ContinueClockFrom(now);
}

void QtHost::AdvanceTickClock(double seconds) {
  if (tickClock_) tickTime_ = InDay(tickTime_ + seconds);
}

void QtHost::PlayLooping(const std::string& path) {
  if (!sound_) {
    sound_ = std::make_unique<QSoundEffect>();
    sound_->setLoopCount(QSoundEffect::Infinite);
  }
  // The tone file may have been rewritten under the same name: setting the same source
  // again would keep the old sound, so the source is cleared first.
  sound_->stop();
  sound_->setSource(QUrl());
  sound_->setSource(QUrl::fromLocalFile(QFile::decodeName(path.c_str())));
  // Without an audio device Qt would complain at every tone: said once, and kept silent.
  if (QMediaDevices::audioOutputs().isEmpty()) {
    if (!silentSaid_) std::cerr << "zavik: no audio device: tones are silent" << std::endl;
    silentSaid_ = true;
    return;
  }
  sound_->play();
}

void QtHost::StopSound() {
  if (sound_) sound_->stop();
}

bool QtHost::StartProcess(const std::string& program, const std::vector<std::string>& args,
                          std::string& error) {
  QProcess process;
  process.setProgram(QFile::decodeName(program.c_str()));
  QStringList list;
  for (const std::string& arg : args) list << QFile::decodeName(arg.c_str());
  process.setArguments(list);
  if (process.startDetached()) return true;
  error = program + ": " + process.errorString().toStdString();
  return false;
}

int QtHost::OpenDocument(const std::string& path, const std::string& workingFolder) {
  return OpenWithDesktop(path, workingFolder);
}

const GlyphRenderer& QtHost::WindowFont() {
  if (!font_) font_ = std::make_unique<QtWindowFont>();
  return *font_;
}

std::unique_ptr<HostWindow> QtHost::CreateWindow(int slot) {
  auto* window = new ZavikWin(*player_, slot);
  window->SetZoom(zoom_);
  window->onTitleMenu = [this, window](QPoint global) { ShowTitleMenu(*window, global); };
  window->onDropFile = [this](const QString& path) {
    if (onDropFile) onDropFile(path);
  };
  window->onHotKey = [this](const QKeyEvent& event) { return onWindowKey && onWindowKey(event); };
  window->onHotKeyUp = [this](const QKeyEvent& event) { return onWindowKeyUp && onWindowKeyUp(event); };
  std::erase_if(windows_, [](const QPointer<ZavikWin>& w) { return w.isNull(); });
  windows_.emplace_back(window);
  return std::make_unique<QtWindow>(window);
}

void QtHost::SetConsoleVisible(bool visible) {
  if (console_ && console_->isVisible() != visible) console_->setVisible(visible);
}

bool QtHost::ConsoleVisible() const { return console_ && console_->isVisible(); }

void QtHost::LayOutConsole() {
  if (console_) console_->LayOut();
}

void QtHost::ProgramEnded(int status, const std::string& reason) {
  if (console_) {
    console_->StopTimers();
    console_->AllowClose();
    console_->hide();
  }
  for (const QPointer<ZavikWin>& window : windows_)
    if (window) window->Detach();
  StopSound();
  if (status != 0) std::cerr << "zavik: " << (reason.empty() ? "ended" : reason) << std::endl;
  if (onEnded) onEnded(status);
}

void QtHost::SetZoom(zavik::Zoom zoom) {
  zoom_ = zoom;
  for (const QPointer<ZavikWin>& window : windows_)
    if (window) window->SetZoom(zoom_);
}

std::vector<ZavikWin*> QtHost::Windows() const {
  std::vector<ZavikWin*> list;
  for (const QPointer<ZavikWin>& window : windows_)
    if (window && window->Attached()) list.push_back(window.data());
  return list;
}

void QtHost::AddTitleMenuBuilder(TitleMenuBuilder builder) { titleMenuBuilders_.push_back(std::move(builder)); }

void QtHost::ShowTitleMenu(ZavikWin& window, QPoint global) {
  if (titleMenuBuilders_.empty()) return;
  // Shown without a nested event loop: a tick may let the window go while the menu is open.
  auto* menu = new QMenu(&window);
  menu->setObjectName(QStringLiteral("TitleMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const TitleMenuBuilder& build : titleMenuBuilders_) build(*menu, window);
  menu->popup(global);
}

void QtHost::RepaintWindows() {
  for (const QPointer<ZavikWin>& window : windows_)
    if (window) window->RepaintIfDrawn();
}

}  // namespace zavik
