// A recorded session of a profile image names its profile and replays identically; a
// replay does not take the recording for another profile's.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "program_run.h"
#include "support/testkit.h"

namespace zavik {
namespace {

using test::Guest;
using test::Slurp;
using test::TempDir;

using Result = test::ProgramResult;
using test::Q;
using test::RunProgram;

TEST(ProfileRecording, NamesTheProfileAndReplaysIdentically) {
  const std::string dir = TempDir("recording");
  const std::string recording = dir + "/hello.rec";
  const Result recorded = RunProgram(ZAVIK_DESKTOP, {"--record", Q(recording), Q(Guest("hello_output"))});
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  const std::string text = Slurp(recording);
  EXPECT_NE(text.find("\n0 0 profile i386\n"), std::string::npos) << text;

  const Result replayed = RunProgram(ZAVIK_RUN, {"--replay", Q(recording)});
  EXPECT_EQ(replayed.status, 0) << replayed.err;
  EXPECT_NE(replayed.out.find("replay: identical"), std::string::npos) << replayed.out;

  // Without its profile line the recording claims a legacy image.
  std::istringstream lines(text);
  std::ostringstream legacy;
  for (std::string line; std::getline(lines, line);)
    if (line != "0 0 profile i386") legacy << line << "\n";
  const std::string claimed = dir + "/claimed.rec";
  std::ofstream(claimed) << legacy.str();
  const Result refused = RunProgram(ZAVIK_RUN, {"--replay", Q(claimed)});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("the recording is of a legacy image, not i386"), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace zavik
