/*
 * Runs a guest image in the desktop player under a Qt event loop and measures its instructions per
 * second with TCmp off and on. Each round measures both settings back to back, so slow drift of
 * the machine touches both. If the desktop does not start, the figures keep their zero defaults.
 */
#include "desktop_cmp.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "host/qt/desktop.h"
#include "host/qt/qt_host.h"
#include "session/player.h"

namespace zavik::bench {

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Guest instructions a second over `seconds` of the event loop.
double PacedIps(Player& player, double seconds) {
  using Clock = std::chrono::steady_clock;
  const int64_t before = player.cpu.InstrCount;
  const auto start = Clock::now();
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
  loop.exec();
  // The timer only asks the loop to quit and may fire late, so the rate is divided by the time
  // measured, not by `seconds`.
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  return static_cast<double>(static_cast<int64_t>(player.cpu.InstrCount) - before) / elapsed;
}

}  // namespace

DesktopCmpFigures MeasureDesktopCmp(const std::string& image, int rounds, double seconds) {
  // Has to come before QApplication, which picks its platform when constructed; a value already
  // set is kept.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int argc = 1;
  char name[] = "zavik-bench";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QtHost host;
  Player player(host, "zavik", image);
  Desktop desktop(host, player);
  DesktopCmpFigures f;
  if (!desktop.Start()) return f;
  desktop.Console().show();
  std::vector<double> off, on;
  for (int i = 0; i < rounds && !player.Ended(); ++i) {
    player.con.Set(TCmp, false);
    off.push_back(PacedIps(player, seconds));
    player.con.Set(TCmp, true);
    on.push_back(PacedIps(player, seconds));
  }
  f.offIps = Median(off);
  f.onIps = Median(on);
  f.logLines = player.con.Log.LineCount();
  desktop.Console().StopTimers();
  return f;
}

}  // namespace zavik::bench
