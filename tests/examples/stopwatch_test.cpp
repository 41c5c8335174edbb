// The C example (examples/stopwatch.c) end to end: zavik-run plays scripted keys into it;
// its window must match the stored pictures pixel for pixel, and Esc must end it.
//
// The stored pictures are tests/examples/expected/stopwatch-*.png; ZAVIK_UPDATE_EXPECTED=1
// stores new ones after an intended change of the drawing.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cstdlib>
#include <fstream>
#include <ostream>

#include "support/testkit.h"

namespace zavik {
namespace {

const std::string Stopwatch = std::string(ZAVIK_BUILD_DIR) + "/examples/stopwatch.bin";
const std::string Expected = std::string(ZAVIK_SOURCE_DIR) + "/tests/examples/expected";

QString Q(const std::string& s) { return QString::fromStdString(s); }

struct Played {
  int status = -1;
  std::string end;
  QImage window;
};

Played Play(const std::string& events, int ticks, const std::string& tag) {
  const std::string dir = test::TempDir(tag);
  std::ofstream(dir + "/events") << events;
  QProcess proc;
  proc.setProgram(ZAVIK_RUN);
  proc.setArguments({"--ticks", QString::number(ticks), "--events", Q(dir + "/events"), "--screenshots", Q(dir),
                     "--state", Q(dir + "/state.json"), Q(Stopwatch)});
  proc.start();
  proc.waitForFinished(120000);
  Played r;
  r.status = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
  std::ifstream f(dir + "/state.json", std::ios::binary);
  const std::string json((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  r.end = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object()["end"].toString().toStdString();
  r.window.load(Q(dir + "/window0.png"));
  return r;
}

::testing::AssertionResult SamePicture(const QImage& actual, const std::string& name) {
  const std::string path = Expected + "/" + name + ".png";
  if (actual.isNull()) return ::testing::AssertionFailure() << "no screenshot for " << name;
  if (std::getenv("ZAVIK_UPDATE_EXPECTED")) {
    actual.save(Q(path), "PNG");
    return ::testing::AssertionSuccess();
  }
  const QImage expected(Q(path));
  if (expected.isNull()) return ::testing::AssertionFailure() << "missing " << path;
  if (actual.convertToFormat(QImage::Format_RGB32) == expected.convertToFormat(QImage::Format_RGB32))
    return ::testing::AssertionSuccess();
  const std::string kept = test::TempDir("actual-" + name) + "/" + name + ".png";
  actual.save(Q(kept), "PNG");
  return ::testing::AssertionFailure() << name << " differs from " << path << " (actual kept in " << kept << ")";
}

struct Scene {
  const char* picture;
  const char* events;
  int ticks;
};

// Printed by its name (the test's name and listing show no bytes).
void PrintTo(const Scene& s, std::ostream* out) { *out << s.picture; }

class StopwatchScene : public testing::TestWithParam<Scene> {};

TEST_P(StopwatchScene, LooksAsStored) {
  const Scene& s = GetParam();
  const Played r = Play(s.events, s.ticks, s.picture);
  EXPECT_EQ(r.status, 3) << "the stopwatch runs until the tick limit";
  EXPECT_TRUE(SamePicture(r.window, s.picture));
}

// Started at tick 5 and stopped at tick 40: 35 ticks of 20 ms, seven steps of 100 ms.
INSTANTIATE_TEST_SUITE_P(
    Examples, StopwatchScene,
    testing::Values(Scene{"stopwatch-start", "", 10}, Scene{"stopwatch-running", "5 key space\n", 60},
                    Scene{"stopwatch-stopped", "5 key space\n40 key space\n", 80},
                    Scene{"stopwatch-reset", "5 key space\n40 key space\n50 key r\n", 80}),
    [](const testing::TestParamInfo<Scene>& info) {
      std::string name = info.param.picture;
      for (char& c : name)
        if (c == '-') c = '_';
      return name;
    });

TEST(Stopwatch, EscapeEndsIt) {
  const Played r = Play("5 key space\n20 key esc\n", 200, "escape");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.end, "shutdown");
}

}  // namespace
}  // namespace zavik
