// zavik-run's command line, parsed without running anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/headless/runner_options.h"

namespace zavik {
namespace {

using Args = std::vector<std::string>;

// Options that may be repeated, --on and --choose, collect their values in the order given.
// --realtime and --keep-temp take no value, so the word after them is still read as the image.
TEST(ParseOptions, TakesEveryOptionsValue) {
  const Parsed<RunOptions> o = ParseOptions({"--ticks", "0x10", "--events", "e.txt", "--on", "API", "--on", "LOG",
                                             "--answer", "yes", "--choose", "a", "--choose", "b", "--clock",
                                             "23:59:58", "--log", "l", "--screenshots", "d", "--state", "s",
                                             "--memory", "m", "--realtime", "--keep-temp", "app.bin"});
  // The checks below reach into the parsed options, so a failed parse has to end the test here.
  ASSERT_TRUE(o) << o.Error();
  EXPECT_EQ(o->image, "app.bin");
  EXPECT_EQ(o->ticks, 16);
  EXPECT_EQ(o->eventsFile, "e.txt");
  EXPECT_EQ(o->on, (Args{"API", "LOG"}));
  EXPECT_TRUE(o->answerYes);
  EXPECT_EQ(o->choose, (Args{"a", "b"}));
  // 82800 + 3540 + 58 = 86398 seconds since midnight.
  EXPECT_EQ(o->clockSeconds, 23 * 3600 + 59 * 60 + 58);
  EXPECT_EQ(o->logFile, "l");
  EXPECT_EQ(o->screenshotDir, "d");
  EXPECT_EQ(o->stateFile, "s");
  EXPECT_EQ(o->memoryFile, "m");
  EXPECT_TRUE(o->realtime);
  EXPECT_TRUE(o->keepTemp);
  EXPECT_FALSE(o->help);
}

TEST(ParseOptions, DefaultsAndPlainWords) {
  const Parsed<RunOptions> o = ParseOptions({"-"});
  ASSERT_TRUE(o) << o.Error();
  EXPECT_EQ(o->image, "-");  // a lone dash is a file name
  EXPECT_EQ(o->ticks, 3000);
  // Noon, in seconds since midnight.
  EXPECT_EQ(o->clockSeconds, 12 * 3600.0);
  EXPECT_FALSE(o->answerYes);
  EXPECT_TRUE(o->eventsFile.empty());
}

// The budget as given: a number of instructions, "max" the most a tick may run; none
// leaves the image's default.
TEST(ParseOptions, TakesTheTickBudget) {
  struct Case {
    Args args;
    // 0 stands for no budget given. It cannot be mistaken for a user's value, since --budget 0 is
    // refused as bad usage.
    int budget;
  };
  // 16777216 is the largest number accepted, and "max" gives the same value, so the last two rows
  // must agree.
  const Case cases[] = {
      {{"a.bin"}, 0},
      {{"--budget", "1", "a.bin"}, 1},
      {{"--budget", "5000", "a.bin"}, 5000},
      {{"--budget", "16777216", "a.bin"}, 16777216},
      {{"--budget", "max", "a.bin"}, 16777216},
  };
  for (const Case& c : cases) {
    const Parsed<RunOptions> o = ParseOptions(c.args);
    ASSERT_TRUE(o) << o.Error();
    EXPECT_EQ(o->budget, c.budget) << c.args[0];
  }
}

// Asking for help lifts the rule that an image must be named, which otherwise fails with "no image
// given"; it also works after an image.
TEST(ParseOptions, HelpNeedsNoImage) {
  for (const Args& args : {Args{"--help"}, Args{"-h"}, Args{"app.bin", "--help"}}) {
    const Parsed<RunOptions> o = ParseOptions(args);
    ASSERT_TRUE(o) << o.Error();
    EXPECT_TRUE(o->help);
  }
}

TEST(ParseOptions, BadUsageSaysWhatIsWrong) {
  struct Case {
    Args args;
    const char* error;
  };
  // In {"--ticks", "5"} the 5 is consumed as the option's value, so no image remains. Numbers must
  // use up the whole word, so 5x fails, and one too large to hold gets the same message as a
  // malformed one. An option and its value are separate words: --ticks=5 is looked up whole and is
  // unknown. "max" is accepted in lower case only. The last row names no image, yet the clash with
  // --replay is what gets reported.
  const Case cases[] = {
      {{}, "no image given"},
      {{"--ticks", "5"}, "no image given"},
      {{"--ticks"}, "--ticks needs a value"},
      {{"a.bin", "--log"}, "--log needs a value"},
      {{"--ticks", "many", "a.bin"}, "--ticks takes a whole number of 0 or more"},
      {{"--ticks", "-1", "a.bin"}, "--ticks takes a whole number of 0 or more"},
      {{"--ticks", "5x", "a.bin"}, "--ticks takes a whole number of 0 or more"},
      {{"--ticks", "99999999999999999999", "a.bin"}, "--ticks takes a whole number of 0 or more"},
      {{"--answer", "maybe", "a.bin"}, "--answer takes yes or no"},
      {{"--clock", "24:00:00", "a.bin"}, "--clock takes HH:MM:SS"},
      {{"--clock", "12:60:00", "a.bin"}, "--clock takes HH:MM:SS"},
      {{"--clock", "12:00", "a.bin"}, "--clock takes HH:MM:SS"},
      {{"--clock", "12:00:00x", "a.bin"}, "--clock takes HH:MM:SS"},
      {{"--on", "nothing", "a.bin"}, "unknown toggle nothing"},
      {{"--bogus", "a.bin"}, "unknown option --bogus"},
      {{"-x", "a.bin"}, "unknown option -x"},
      {{"--ticks=5", "a.bin"}, "unknown option --ticks=5"},
      {{"a.bin", "b.bin"}, "one image only"},
      {{"--budget", "0", "a.bin"}, "--budget takes a whole number from 1 to 16777216, or max"},
      {{"--budget", "-5", "a.bin"}, "--budget takes a whole number from 1 to 16777216, or max"},
      {{"--budget", "16777217", "a.bin"}, "--budget takes a whole number from 1 to 16777216, or max"},
      {{"--budget", "5000x", "a.bin"}, "--budget takes a whole number from 1 to 16777216, or max"},
      {{"--budget", "MAX", "a.bin"}, "--budget takes a whole number from 1 to 16777216, or max"},
      {{"--budget", "", "a.bin"}, "--budget takes a whole number from 1 to 16777216, or max"},
      {{"--budget", "max", "--replay", "r.rec"}, "--budget does not go with --replay (the recording holds its budget)"},
  };
  for (const Case& c : cases) {
    const Parsed<RunOptions> o = ParseOptions(c.args);
    EXPECT_FALSE(o) << c.error;
    // The whole message is compared, not a part of it, so rewording an error in the parser means
    // changing its rows here.
    EXPECT_EQ(o.Error(), c.error);
  }
}

// The usage text lists each option the parser takes, aligned in one column.
TEST(UsageText, ListsTheOptionsInAColumn) {
  const std::string usage = UsageText();
  // A search from the back starting at position 0 can only match at the very beginning, so this
  // checks that the text starts with the usage line.
  EXPECT_EQ(usage.rfind("usage: zavik-run [options] IMAGE\n", 0), 0u);
  // The leading newline ties each match to the start of a line, and the blanks are part of the
  // check: two of indent, then the option padded to 19 characters, so that every description
  // starts after 21. --screenshots DIR has 17 characters and keeps two blanks; --ticks N has 9 and
  // gets ten.
  EXPECT_NE(usage.find("\n  --ticks N          stop after N ticks"), std::string::npos) << usage;
  EXPECT_NE(usage.find("\n  --screenshots DIR  every open window"), std::string::npos) << usage;
  EXPECT_NE(usage.find("\n  --keep-temp        at the tick limit"), std::string::npos) << usage;
}

}  // namespace
}  // namespace zavik
