// Running the zavik program and the X tools from a test: an Xvfb display of the test's
// own, processes with a deadline, screenshots.
#pragma once

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace zavik::test {

struct Finished {
  bool finished = false;  // false: killed at the deadline
  int status = -1;
  QString out, err;
};

// Runs a program to its end or to the deadline (then kills it), in `folder` when given.
Finished RunProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                    int ms = 20000, const QString& folder = {});

// A private X display: Xvfb on a free display it picks itself, managed by openbox when
// that is installed (real frames, stacking and activation). Not Running() when Xvfb is
// missing or does not start.
class Xvfb {
 public:
  Xvfb();
  ~Xvfb();
  bool Running() const { return process_ && process_->state() == QProcess::Running; }
  // A window manager runs on the display.
  bool Managed() const { return windowManager_ && windowManager_->state() == QProcess::Running; }
  QString Display() const { return display_; }
  // The environment for a Qt program on this display.
  QProcessEnvironment Environment() const;
  // Window ids whose name matches `pattern` (xdotool search), only mapped ones.
  QStringList FindWindows(const QString& pattern) const;
  QString WindowName(const QString& id) const;
  // Types a key (an xdotool key name) into the focused window.
  bool Key(const QString& name) const;
  // The whole screen (import -window root).
  QImage Screenshot(const QString& path) const;
  // xdotool with these arguments; its output, and whether it succeeded.
  bool Xdo(const QStringList& args, QString* out = nullptr) const;
  // A window's place and size on the screen (its client area); null when unknown.
  QRect Geometry(const QString& id) const;
  // Raises and activates a window, as a click on it would, and waits for the activation.
  bool Activate(const QString& id) const;

 private:
  bool StartWindowManager();

  std::unique_ptr<QProcess> process_;
  std::unique_ptr<QProcess> windowManager_;
  QString display_;
};

// A program started in the background, killed (by its own id) when the test ends.
class Background {
 public:
  Background(const QString& program, const QStringList& args, const QProcessEnvironment& env);
  ~Background();
  QProcess& process() { return process_; }
  // Waits for its end; false at the deadline.
  bool WaitForEnd(int ms);

 private:
  QProcess process_;
};

// Polls `condition` every 50 ms for up to `ms` milliseconds.
bool WaitFor(const std::function<bool()>& condition, int ms);

// Number of pixels that differ between two images of the same size (all when the sizes differ).
long DifferingPixels(const QImage& a, const QImage& b);

}  // namespace zavik::test
