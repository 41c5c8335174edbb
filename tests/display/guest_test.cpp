// Whole guest programs through zavik-run: what they draw, their title, and a key that
// ends them.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <fstream>
#include <sstream>

#include "support/testkit.h"

namespace zavik::test {
namespace {

// Starts zavik-run on the scene guest as a separate process and judges it by what it leaves: exit
// status, state file and screenshot of window 0. RunScene passes it a directory, a tick limit and,
// if given, an event script, then gathers the results into an Outcome, whose defaults stand for a
// run that didn't finish. The tests tell status 3, the tick limit, from status 0, a guest that
// ended before it.
struct Outcome {
  int status = -1;
  std::string state;
  QImage window0;
};

Outcome RunScene(const std::string& events) {
  const std::string dir = TempDir("run");
  QStringList args = {"--ticks", "50", "--screenshots", QString::fromStdString(dir), "--state",
                      QString::fromStdString(dir + "/state.json")};
  if (!events.empty()) {
    const std::string path = dir + "/events.txt";
    // The temporary stream is closed at the end of this statement, so the script is fully written
    // before the process starts.
    std::ofstream(path) << events;
    args << "--events" << QString::fromStdString(path);
  }
  args << QString::fromStdString(Guest("scene"));
  QProcess run;
  run.start(ZAVIK_RUN, args);
  Outcome o;
  if (!run.waitForFinished(60000)) return o;
  o.status = run.exitCode();
  std::ifstream in(dir + "/state.json");
  std::stringstream text;
  text << in.rdbuf();
  o.state = text.str();
  o.window0.load(QString::fromStdString(dir + "/window0.png"));
  return o;
}

Rgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

TEST(GuestScene, DrawsTheWindowAndItsBoxes) {
  const Outcome o = RunScene("");
  EXPECT_EQ(o.status, 3) << "the tick limit";
  ASSERT_FALSE(o.window0.isNull());
  EXPECT_EQ(o.window0.size(), QSize(176, 117));
  EXPECT_NE(o.state.find("\"caption\": \"scene\""), std::string::npos) << o.state;
  EXPECT_EQ(At(o.window0, 10, 10), 0x000084u) << "the title bar";
  EXPECT_EQ(At(o.window0, 7, 28), 0x000000u) << "the text box's inner ring";
  EXPECT_EQ(At(o.window0, 8, 89), 0x0000FFu) << "the graphics box";
  EXPECT_EQ(At(o.window0, 11, 90), 0x0000FFu);
  EXPECT_EQ(At(o.window0, 38, 89), 0x302010u) << "the ImageDraw pixel";
  EXPECT_EQ(At(o.window0, 8, 99), 0x00FF00u) << "the line";
  EXPECT_EQ(At(o.window0, 28, 99), 0xC0C0C0u) << "the line's end point is left out";
  // Text drawn from the font bitmap: "H" has white ink in its cell.
  int ink = 0;
  for (int y = 29; y < 45; ++y)
    for (int x = 8; x < 16; ++x) ink += At(o.window0, x, y) == 0xFFFFFFu;
  EXPECT_GT(ink, 10);
}

TEST(GuestScene, AKeyPressEndsIt) {
  const Outcome o = RunScene("10 type x\n");
  EXPECT_EQ(o.status, 0) << o.state;
  EXPECT_NE(o.state.find("\"end\": \"shutdown\""), std::string::npos) << o.state;
}

TEST(GuestScene, TheCloseButtonEndsIt) {
  // In a window 176 wide, x = 166 lies within the close button, which spans 154 to 172 at this
  // height; a click that missed would let the guest run to the tick limit and give 3.
  const Outcome o = RunScene("10 click 166 10\n");
  EXPECT_EQ(o.status, 0) << o.state;
}

}  // namespace
}  // namespace zavik::test
