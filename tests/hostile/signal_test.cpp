// Termination signals to zavik-run: the run ends before its next tick as it ends at the
// tick limit, with every output written and the temporary files gone, and a status of its
// own (6).
#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <csignal>
#include <filesystem>

#include "hostile_files.h"
#include "process_kit.h"
#include "support/testkit.h"

namespace fs = std::filesystem;

namespace zavik::test {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

bool HasFileEndingIn(const std::string& dir, const std::string& extension) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == extension) return true;
  return false;
}

struct SignalCase {
  const char* name;
  int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class ZavikRunSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(ZavikRunSignal, EndsInOrderWithEveryOutput) {
  const SignalCase& c = GetParam();
  const std::string temp = TempDir(std::string("signal-temp-") + c.name);
  const std::string out = TempDir(std::string("signal-out-") + c.name);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TEMP", Q(temp));
  // Paced at wall time, so the run is still going when the signal comes.
  Background run(ZAVIK_RUN,
                 {"--realtime", "--ticks", "100000", "--state", Q(out + "/state.json"), "--log", Q(out + "/log.txt"),
                  "--memory", Q(out + "/memory.bin"), "--screenshots", Q(out + "/shots"), "--save-state",
                  Q(out + "/saved.zst"), Q(Guest("tone"))},
                 env);
  // The guest plays a tone, so its tone file is in the temporary folder.
  ASSERT_TRUE(WaitFor([&] { return HasFileEndingIn(temp, ".wav"); }, 60000));
  ASSERT_EQ(::kill(static_cast<pid_t>(run.process().processId()), c.signal), 0);
  ASSERT_TRUE(run.WaitForEnd(60000));
  const std::string err = run.process().readAllStandardError().toStdString();
  EXPECT_EQ(run.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run.process().exitCode(), 6) << err;

  const std::string state = Slurp(out + "/state.json");
  EXPECT_NE(state.find("\"end\": \"signal\""), std::string::npos) << state;
  EXPECT_EQ(state.find("\"ticks\": 0,"), std::string::npos) << state;
  EXPECT_TRUE(fs::is_regular_file(out + "/log.txt"));
  EXPECT_FALSE(Slurp(out + "/memory.bin").empty());
  EXPECT_TRUE(fs::is_regular_file(out + "/shots/window0.png"));
  EXPECT_GT(fs::file_size(out + "/saved.zst"), 0u);
  EXPECT_TRUE(fs::is_empty(temp)) << "the tone file is left behind";
}

INSTANTIATE_TEST_SUITE_P(Signals, ZavikRunSignal,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM}, SignalCase{"SIGINT", SIGINT},
                                           SignalCase{"SIGHUP", SIGHUP}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zavik::test
