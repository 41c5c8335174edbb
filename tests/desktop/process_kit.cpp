/*
 * Runs outside programs for the tests, with a deadline on each wait. RunProgram is the base: the
 * window queries, key presses and screenshots are short tool runs that go through it with the
 * private display's environment. The constructor of Xvfb starts the server, learns its display
 * number and only then starts the window manager, which needs that number; the destructor stops
 * them in the reverse order. Long-running programs are held by Background, and WaitFor does the
 * polling where a result appears some time after the request.
 */
#include "process_kit.h"

#include <QElapsedTimer>
#include <QMap>
#include <QStandardPaths>
#include <QThread>
#include <functional>

namespace zavik::test {

// A program that can't be started also comes back with finished false and status -1; err then
// holds QProcess's own error text, not the program's stderr.
Finished RunProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env, int ms,
                    const QString& folder) {
  QProcess process;
  process.setProcessEnvironment(env);
  if (!folder.isEmpty()) process.setWorkingDirectory(folder);
  process.start(program, args);
  Finished result;
  if (!process.waitForStarted(5000)) {
    result.err = process.errorString();
    return result;
  }
  result.finished = process.waitForFinished(ms);
  if (!result.finished) {
    // The second wait lets QProcess collect the killed process, so the output read below is
    // whatever it wrote up to then.
    process.kill();
    process.waitForFinished(5000);
  }
  // A crash or a kill has no meaningful exit code, so both give -1.
  result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.out = QString::fromUtf8(process.readAllStandardOutput());
  result.err = QString::fromUtf8(process.readAllStandardError());
  return result;
}

// The condition is tested before the clock, so it runs at least once even with ms at 0. A slow
// condition is not interrupted, so the whole wait can last longer than ms.
bool WaitFor(const std::function<bool()>& condition, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > ms) return false;
    QThread::msleep(50);
  }
  return true;
}

// Each early return leaves process_ null, which is what makes Running() false.
Xvfb::Xvfb() {
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  if (xvfb.isEmpty()) return;
  // Xvfb picks a free display itself and writes its number to standard output.
  auto process = std::make_unique<QProcess>();
  // Standard output must carry nothing but the display number, so stderr is kept apart and
  // discarded.
  process->setProcessChannelMode(QProcess::SeparateChannels);
  process->setStandardErrorFile(QProcess::nullDevice());
  process->start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
  if (!process->waitForStarted(5000)) return;
  QByteArray number;
  // No event loop runs here, so waitForReadyRead is what moves the output and the process state
  // forward. The newline marks a complete number: without that test, "9" could be taken from a
  // "99" that arrives in two pieces.
  const bool told = WaitFor([&] {
    process->waitForReadyRead(50);
    number += process->readAllStandardOutput();
    return number.contains('\n') || process->state() != QProcess::Running;
  }, 10000);
  if (!told || process->state() != QProcess::Running || number.trimmed().isEmpty()) {
    process->kill();
    process->waitForFinished(2000);
    return;
  }
  // Output of "99\n" gives ":99". This has to be set before StartWindowManager, which reads it
  // through Environment().
  display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
  process_ = std::move(process);
  // The result is ignored on purpose of use: the display works without a window manager, and
  // Managed() tells the two cases apart.
  StartWindowManager();
}

bool Xvfb::StartWindowManager() {
  const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
  if (openbox.isEmpty()) return false;
  auto wm = std::make_unique<QProcess>();
  QProcessEnvironment env = Environment();
  // Its own (empty) configuration folder: the defaults, never a user's settings.
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/nonexistent"));
  wm->setProcessEnvironment(env);
  wm->setStandardOutputFile(QProcess::nullDevice());
  wm->setStandardErrorFile(QProcess::nullDevice());
  wm->start(openbox, {QStringLiteral("--sm-disable")});
  if (!wm->waitForStarted(5000)) return false;
  // Stored before the wait below, so the destructor stops the window manager even when it never
  // announces itself.
  windowManager_ = std::move(wm);
  // Managing once it has announced itself on the root window.
  return WaitFor([&] {
    const Finished r = RunProgram(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")},
                                  Environment(), 5000);
    return r.out.contains(QStringLiteral("window id"));
  }, 10000);
}

Xvfb::~Xvfb() {
  // The window manager is a client of the display, so it goes while the server still runs.
  if (windowManager_ && windowManager_->state() != QProcess::NotRunning) {
    windowManager_->terminate();
    if (!windowManager_->waitForFinished(3000)) {
      windowManager_->kill();
      windowManager_->waitForFinished(2000);
    }
  }
  if (!process_) return;
  process_->terminate();
  if (!process_->waitForFinished(5000)) {
    process_->kill();
    process_->waitForFinished(2000);
  }
}

// Forces X11: an inherited platform setting is overwritten and the Wayland variable dropped, so a
// program can't open its window on the user's own session.
QProcessEnvironment Xvfb::Environment() const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), display_);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  return env;
}

// A failed search and a search without matches both give an empty list.
QStringList Xvfb::FindWindows(const QString& pattern) const {
  const Finished r = RunProgram(QStringLiteral("xdotool"),
                                {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern},
                                Environment(), 10000);
  return r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString Xvfb::WindowName(const QString& id) const {
  return RunProgram(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id}, Environment(), 10000)
      .out.trimmed();
}

bool Xvfb::Key(const QString& name) const {
  const Finished r = RunProgram(QStringLiteral("xdotool"), {QStringLiteral("key"), name}, Environment(), 10000);
  return r.finished && r.status == 0;
}

QImage Xvfb::Screenshot(const QString& path) const {
  RunProgram(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path}, Environment(), 20000);
  // A file that can't be read gives a null image, so callers test isNull().
  return QImage(path);
}

// The output is handed over even when the run failed; only the return value tells success.
bool Xvfb::Xdo(const QStringList& args, QString* out) const {
  const Finished r = RunProgram(QStringLiteral("xdotool"), args, Environment(), 10000);
  if (out) *out = r.out;
  return r.finished && r.status == 0;
}

QRect Xvfb::Geometry(const QString& id) const {
  QString out;
  if (!Xdo({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}, &out)) return {};
  QMap<QString, int> values;
  // The --shell form prints lines such as X=376, Y=333, WIDTH=272 and HEIGHT=101, which become
  // QRect(376, 333, 272, 101). Lines that aren't one key and one value are passed over.
  for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QStringList pair = line.split(QLatin1Char('='));
    if (pair.size() == 2) values[pair[0]] = pair[1].toInt();
  }
  return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")), values.value(QStringLiteral("WIDTH")),
               values.value(QStringLiteral("HEIGHT")));
}

bool Xvfb::Activate(const QString& id) const {
  // The request is asked again until the window manager has acted on it: a window
  // manager that is busy placing a window just mapped (or a machine that is busy) may
  // drop or postpone an activation.
  const auto active = [&] {
    QString now;
    // Ids are compared as text, so id must be written the way xdotool prints it, as FindWindows
    // returns it.
    return Xdo({QStringLiteral("getactivewindow")}, &now) && now.trimmed() == id;
  };
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 20000) {
    // A request that xdotool itself rejects ends the attempt at once; only an accepted one that
    // has no effect within 2 seconds is repeated.
    if (!Xdo({QStringLiteral("windowactivate"), id})) return false;
    if (WaitFor(active, 2000)) return true;
  }
  return false;
}

Background::Background(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
  process_.setProcessEnvironment(env);
  process_.start(program, args);
  // The result is not kept: a program that failed to start shows as NotRunning in process().
  process_.waitForStarted(5000);
}

Background::~Background() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.kill();
  process_.waitForFinished(5000);
}

bool Background::WaitForEnd(int ms) { return process_.waitForFinished(ms); }

long DifferingPixels(const QImage& a, const QImage& b) {
  // Sizes that differ count as the larger area: 10 x 10 against 20 x 5 gives 100.
  if (a.size() != b.size()) return static_cast<long>(std::max(a.width() * a.height(), b.width() * b.height()));
  // One common 32-bit format lets whole pixels be compared as QRgb values, whatever format each
  // image was loaded in.
  const QImage x = a.convertToFormat(QImage::Format_RGB32);
  const QImage y = b.convertToFormat(QImage::Format_RGB32);
  long count = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col) count += p[col] != q[col];
  }
  return count;
}

}  // namespace zavik::test
