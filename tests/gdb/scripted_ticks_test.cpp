// zavik-run's scripted ticks put back to an earlier tick (going back under gdb) give the
// file dialogs the --choose answers they had from there on.
#include <gtest/gtest.h>

#include "host/headless/runner_ticks.h"
#include "session/player.h"
#include "support/testkit.h"

namespace zavik {
namespace {

TEST(ScriptedTicks, GoingBackGivesTheDialogsTheirAnswersAgain) {
  HeadlessHost host;
  host.messages = nullptr;
  Player p(host, ZAVIK_RUN, std::string(ZAVIK_BUILD_DIR) + "/examples/hello.bin");
  p.Start();
  ASSERT_FALSE(p.Ended());
  host.choices = {"first.dat", "second.dat"};
  VirtualClock clock;
  const std::vector<ScriptEvent> events;
  ScriptedTicks ticks(p, host, clock, events);
  std::string error;
  auto answer = [&] { return host.ChooseFile("", "", error).value_or("(none)"); };

  const HostClock atStart = ticks.Clock();  // as the state of tick 0 keeps it
  ASSERT_TRUE(ticks.Prepare());
  ticks.Run();
  EXPECT_EQ(answer(), "first.dat");  // a dialog in tick 1
  ASSERT_TRUE(ticks.Prepare());
  ticks.Run();
  EXPECT_EQ(answer(), "second.dat");  // and one in tick 2

  ticks.GoTo(0, atStart);
  EXPECT_EQ(answer(), "first.dat");
  EXPECT_EQ(answer(), "second.dat");
  EXPECT_EQ(answer(), "(none)");
}

}  // namespace
}  // namespace zavik
