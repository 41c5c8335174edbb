// The example applications end to end. zavik-run plays scripted keys into the demo (a
// snake game) and into hello; their windows must match the stored pictures pixel for pixel,
// and the score in the demo's title, the exit status and the end of the run must follow.
//
// The stored pictures are tests/examples/expected/*.png. After an intended change of the
// drawing, run the tests once with ZAVIK_UPDATE_EXPECTED=1 to store the new pictures, and
// look at them before committing.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cstdlib>
#include <fstream>
#include <regex>

#include "display/input.h"
#include "host/qt/surface_image.h"
#include "support/testkit.h"

namespace zavik {
namespace {

const std::string ExamplesDir = std::string(ZAVIK_BUILD_DIR) + "/examples";
const std::string ExpectedDir = std::string(ZAVIK_SOURCE_DIR) + "/tests/examples/expected";
const std::string Demo = ExamplesDir + "/demo.bin";
const std::string Hello = ExamplesDir + "/hello.bin";

QString Q(const std::string& s) { return QString::fromStdString(s); }

struct RunResult {
  int status = -1;
  std::string err;
  QJsonObject state;
  QImage window;  // the surface of window slot 0 at the end
  std::string Caption() const { return state["windows"].toArray()[0].toObject()["caption"].toString().toStdString(); }
  std::string End() const { return state["end"].toString().toStdString(); }
  bool Toggle(const char* caption) const { return state["toggles"].toObject()[caption].toBool(); }
};

// Runs an example in zavik-run for `ticks` ticks with the scripted events.
RunResult RunExample(const std::string& image, const std::string& events, int ticks, const std::string& tag) {
  const std::string dir = test::TempDir(tag);
  const std::string eventsFile = dir + "/events";
  std::ofstream(eventsFile) << events;
  QProcess proc;
  proc.setProgram(ZAVIK_RUN);
  proc.setArguments({"--ticks", QString::number(ticks), "--events", Q(eventsFile), "--screenshots", Q(dir),
                     "--state", Q(dir + "/state.json"), Q(image)});
  proc.start();
  proc.waitForFinished(120000);
  RunResult r;
  r.status = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
  r.err = proc.readAllStandardError().toStdString();
  std::ifstream f(dir + "/state.json", std::ios::binary);
  const std::string json((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  r.state = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
  r.window.load(Q(dir + "/window0.png"));
  return r;
}

// The picture against tests/examples/expected/<name>.png, pixel by pixel. A mismatch
// leaves the actual picture in the test's temporary folder.
::testing::AssertionResult SamePicture(const QImage& actual, const std::string& name) {
  const std::string expectedPath = ExpectedDir + "/" + name + ".png";
  if (actual.isNull()) return ::testing::AssertionFailure() << "no screenshot for " << name;
  if (std::getenv("ZAVIK_UPDATE_EXPECTED")) {
    actual.save(Q(expectedPath), "PNG");
    return ::testing::AssertionSuccess();
  }
  const QImage expected(Q(expectedPath));
  if (expected.isNull())
    return ::testing::AssertionFailure() << "missing " << expectedPath << " (ZAVIK_UPDATE_EXPECTED=1 stores it)";
  const std::string keptPath = test::TempDir("actual-" + name) + "/" + name + ".png";
  actual.save(Q(keptPath), "PNG");
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << name << ": size " << actual.width() << "x" << actual.height()
                                         << ", expected " << expected.width() << "x" << expected.height()
                                         << " (actual kept in " << keptPath << ")";
  const QImage a = actual.convertToFormat(QImage::Format_RGB32);
  const QImage e = expected.convertToFormat(QImage::Format_RGB32);
  long differing = 0;
  int firstX = -1, firstY = -1;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != e.pixel(x, y)) {
        if (differing++ == 0) firstX = x, firstY = y;
      }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ, the first at (" << firstX
                                       << ", " << firstY << "): " << std::hex << a.pixel(firstX, firstY)
                                       << " instead of " << e.pixel(firstX, firstY) << std::dec
                                       << " (actual kept in " << keptPath << ")";
}

// Score and best score from the demo's title ("ZAVIK Snake    Score    1    Best    1").
std::pair<int, int> Scores(const std::string& caption) {
  static const std::regex pattern(R"(Score +(\d+) +Best +(\d+))");
  std::smatch m;
  if (!std::regex_search(caption, m, pattern)) return {-1, -1};
  return {std::stoi(m[1]), std::stoi(m[2])};
}

// ---- pictures of scripted games ------------------------------------------------------

struct Scene {
  const char* picture;
  const char* events;
  int ticks;
  int score, best;
};

// The snake starts at squares 3..6 of row 7 heading right; the first apple lies at
// square (19, 2). Steps come about every 7 ticks (150 ms).
const Scene Scenes[] = {
    // Drawn and waiting for the first key.
    {"demo-start", "", 30, 0, 0},
    // Up to row 2, then right along it onto the apple: one longer, a new apple.
    {"demo-eat", "10 key up\n49 key right\n", 150, 1, 1},
    // Straight on into the right wall.
    {"demo-crash", "10 key right\n", 200, 0, 0},
    // Space pauses: the snake stays one square up and the status line says so.
    {"demo-paused", "10 key up\n20 key space\n", 80, 0, 0},
    // After the apple, up into the top wall; Enter lays out a new game, the best score stays.
    {"demo-restart", "10 key up\n49 key right\n160 key up\n220 key enter\n", 240, 0, 1},
};

TEST(Demo, ScriptedGamesDrawTheStoredPictures) {
  for (const Scene& s : Scenes) {
    SCOPED_TRACE(s.picture);
    const RunResult r = RunExample(Demo, s.events, s.ticks, s.picture);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.End(), "ticks");
    EXPECT_EQ(Scores(r.Caption()), std::make_pair(s.score, s.best)) << r.Caption();
    EXPECT_TRUE(SamePicture(r.window, s.picture));
  }
}

// Cursor keys, the digit keys (with the "arrow" toggle, which the demo's key definitions
// switch on, and without it) and WASD all steer alike.
TEST(Demo, EveryKindOfSteeringKeyTurnsTheSnakeAlike) {
  const RunResult arrow = RunExample(Demo, "10 key up\n", 40, "arrow");
  EXPECT_TRUE(arrow.Toggle("arrow"));
  ASSERT_FALSE(arrow.window.isNull());
  const RunResult still = RunExample(Demo, "", 40, "still");
  EXPECT_NE(arrow.window, still.window) << "the snake did not move";

  struct Case {
    const char* tag;
    const char* events;
    bool arrowToggle;
  };
  const Case cases[] = {
      {"digit", "10 key 8\n", true},
      {"digit-without-toggle", "5 toggle arrow\n10 key 8\n", false},
      {"letter", "10 type w\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const RunResult r = RunExample(Demo, c.events, 40, c.tag);
    EXPECT_EQ(r.Toggle("arrow"), c.arrowToggle);
    EXPECT_EQ(r.window, arrow.window);
  }
}

TEST(Demo, EscQuitsThroughAppExitWithStatusZero) {
  const RunResult r = RunExample(Demo, "10 key right\n30 key esc\n", 200, "esc");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.End(), "shutdown");
  EXPECT_LE(r.state["ticks"].toInt(), 31) << "ended later than the tick of the key";
}

// With the console shown AppExit does nothing: the game says so and goes on.
TEST(Demo, EscWhileTheConsoleIsShownKeepsPlaying) {
  const RunResult r = RunExample(Demo, "5 click 100 10 middle\n10 key esc\n", 40, "demo-console");
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(r.End(), "ticks");
  EXPECT_TRUE(SamePicture(r.window, "demo-console"));
}

// ---- playing in-process: a player that chases the apples -----------------------------

enum Dir { Left, Up, Right, Down };
const int KeyOf[] = {0x25, 0x26, 0x27, 0x28};

struct Square {
  int col = -1, row = -1;
};

// The square of the board whose centre has the colour (24 x 15 squares of 16 pixels, the
// first centred at surface pixel (24, 45)).
Square Find(const QImage& scr, QRgb colour) {
  for (int row = 0; row < 15; ++row)
    for (int col = 0; col < 24; ++col)
      if ((scr.pixel(24 + 16 * col, 45 + 16 * row) & 0xFFFFFF) == (colour & 0xFFFFFF)) return {col, row};
  return {};
}

TEST(Demo, ChasingTheApplesScoresWithABeepForEach) {
  test::Rig rig(Demo);
  Player& p = rig.p();
  rig.Ticks(5);
  ASSERT_NE(p.disp.WindowTable[0].hwnd, 0u);
  auto caption = [&] { return p.disp.WindowTable[0].form->Caption(); };
  auto board = [&] { return SurfaceImage(p.disp.WindowTable[0].form->Scr()); };
  ASSERT_EQ(Scores(caption()), std::make_pair(0, 0));

  Dir dir = Right;
  Square pressedAt{-2, -2};
  for (int t = 0; t < 3000 && Scores(caption()).first < 3 && !p.Ended(); ++t) {
    const Square head = Find(board(), qRgb(0, 255, 0));
    const Square apple = Find(board(), qRgb(255, 0, 0));
    ASSERT_GE(head.col, 0) << "no head at tick " << t;
    ASSERT_GE(apple.col, 0) << "no apple at tick " << t;
    const int dx = apple.col - head.col, dy = apple.row - head.row;
    Dir want = dx ? (dx > 0 ? Right : Left) : (dy > 0 ? Down : Up);
    if ((want ^ 2) == dir) want = dy ? (dy > 0 ? Down : Up) : (head.row < 7 ? Down : Up);
    // One key a square: the first one starts the game.
    if ((want != dir || pressedAt.col == -2) && (head.col != pressedAt.col || head.row != pressedAt.row)) {
      p.Enter([&] { KeyDown(p, 0, KeyOf[want]); });
      p.Enter([&] { KeyUp(p, 0, KeyOf[want]); });
      dir = want;
      pressedAt = head;
    }
    rig.Ticks(1);
  }
  EXPECT_EQ(Scores(caption()), std::make_pair(3, 3));
  EXPECT_FALSE(p.Ended());
  // One looping tone per apple, each stopped at the next step.
  EXPECT_EQ(rig.host.played.size(), 3u);
  rig.Ticks(20);
  EXPECT_FALSE(rig.host.soundLooping);
}

// ---- hello ---------------------------------------------------------------------------

TEST(Hello, GreetsAndLeavesAtAnyKey) {
  const RunResult waiting = RunExample(Hello, "", 20, "hello");
  EXPECT_EQ(waiting.status, 3) << waiting.err;
  EXPECT_TRUE(SamePicture(waiting.window, "hello"));

  for (const char* key : {"x", "enter", "left", "f1"}) {
    SCOPED_TRACE(key);
    const RunResult r = RunExample(Hello, std::string("10 key ") + key + "\n", 100, std::string("key-") + key);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.End(), "shutdown");
  }
}

}  // namespace
}  // namespace zavik
