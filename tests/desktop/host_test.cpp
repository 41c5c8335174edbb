// The desktop host's plain services: processes, documents, the screen and the clock.
#include <gtest/gtest.h>

#include <QTime>
#include <filesystem>

#include "host/qt/qt_host.h"
#include "process_kit.h"
#include "support/testkit.h"

namespace zavik::test {
namespace {

TEST(QtHost, StartsAProcessWithItsArgumentsAsGiven) {
  QtHost host;
  // No shell sees the argument: its spaces, semicolon and dollar stay part of the name.
  const std::string dir = TempDir("process");
  const std::string name = dir + "/a b;touch pwned $HOME";
  std::string error;
  ASSERT_TRUE(host.StartProcess("touch", {name}, error)) << error;
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(name); }, 5000));
  EXPECT_FALSE(std::filesystem::exists(dir + "/pwned"));
}

TEST(QtHost, ReportsAProgramThatCannotStart) {
  QtHost host;
  std::string error;
  EXPECT_FALSE(host.StartProcess("/nonexistent/dekomp", {"-restore"}, error));
  EXPECT_NE(error.find("/nonexistent/dekomp"), std::string::npos) << error;
}

TEST(QtHost, OpeningAMissingDocumentIsNotFound) {
  QtHost host;
  EXPECT_EQ(host.OpenDocument(TempDir("open") + "/MISSING.TXT", TempDir("open")), 2);
}

TEST(QtHost, ScreenAndClock) {
  QtHost host;
  const ScreenSize screen = host.Screen();
  EXPECT_GT(screen.width, 0);
  EXPECT_GT(screen.height, 0);
  const double now = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
  const double t = host.TimeOfDay();
  EXPECT_GE(t, 0.0);
  EXPECT_LT(t, 86400.0);
  EXPECT_NEAR(t, now, 1.0);
}

}  // namespace
}  // namespace zavik::test
