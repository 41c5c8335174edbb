// Start-up: the program-name rule, the file dialog, the temporary names, guest file names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "shell/shell.h"
#include "support/testkit.h"

namespace fs = std::filesystem;

namespace zavik {
namespace {

using test::ImageWithCode;
using test::TempDir;

// Checks what a Player settles while starting, driven through a HeadlessHost instead of a screen.
// Each test writes small images into a folder of its own, starts a player under a chosen program
// path and command line, and reads the outcome from the shell's fields, the exit status and the
// host's boxes. The host belongs to the fixture, so players started in one test share its boxes
// and its queued choices. TEMP and TMP are process-wide and are cleared around each test.
struct Startup : ::testing::Test {
  HeadlessHost host;
  std::string dir;
  void SetUp() override {
    host.messages = nullptr;
    dir = TempDir("app");
    unsetenv("TEMP");
    unsetenv("TMP");
  }
  void TearDown() override {
    unsetenv("TEMP");
    unsetenv("TMP");
  }
  // The stream is a temporary, so the file is flushed and closed when the statement ends, before a
  // player looks for it.
  void Image(const std::string& name) { std::ofstream(dir + "/" + name, std::ios::binary) << ImageWithCode(name); }
  std::unique_ptr<Player> Start(const std::string& program, const std::string& commandLine) {
    auto p = std::make_unique<Player>(host, program, commandLine);
    p->Start();
    return p;
  }
};

TEST_F(Startup, APlayerNamedAfterAnApplicationLoadsThatApplication) {
  Image("demo.org");
  Image("demo.bin");
  // Both images exist here, so this also fixes the order: .org is preferred and .bin is the
  // fallback.
  auto p = Start(dir + "/demo", "other.org");  // the command line is ignored
  ASSERT_FALSE(p->Ended());
  EXPECT_EQ(p->sh.ImagePath, dir + "/demo.org");
  EXPECT_EQ(p->sh.ProgramFolder, dir + "/");

  fs::remove(dir + "/demo.org");
  auto q = Start(dir + "/demo", "");
  EXPECT_EQ(q->sh.ImagePath, dir + "/demo.bin");

  fs::remove(dir + "/demo.bin");
  auto r = Start(dir + "/demo", "");
  EXPECT_TRUE(r->Ended());
  EXPECT_EQ(r->ExitStatus(), 1);
  // The count covers all three players, so exactly one box also shows that the two successful
  // starts raised none.
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0], "ファイルが見つかりません");
}

TEST_F(Startup, ALinkKeepsItsOwnNameAndFolder) {
  Image("game.org");
  // Following the link would give the name zavik-run and the build folder, where demo.org's
  // counterpart game.org is not.
  fs::create_symlink(std::string(ZAVIK_BUILD_DIR) + "/zavik-run", dir + "/game");
  auto p = Start(dir + "/game", "");
  ASSERT_FALSE(p->Ended()) << host.endReason;
  EXPECT_EQ(p->sh.ImagePath, dir + "/game.org");
}

TEST_F(Startup, TheZavikPlayerTakesTheTrimmedCommandLine) {
  Image("x.bin");
  auto p = Start(dir + "/ZAVIK", "  " + dir + "/x.bin  ");
  ASSERT_FALSE(p->Ended());
  EXPECT_EQ(p->sh.ImagePath, dir + "/x.bin");
  EXPECT_TRUE(host.boxes.empty());
}

TEST_F(Startup, WithoutACommandLineTheDialogChoosesAndACancelEndsQuietly) {
  Image("x.bin");
  host.choices = {dir + "/x.bin"};
  auto p = Start(dir + "/zavik", "");
  ASSERT_FALSE(p->Ended());
  EXPECT_EQ(p->sh.ImagePath, dir + "/x.bin");

  auto q = Start(dir + "/zavik", "");  // no choice left: the user cancels
  EXPECT_TRUE(q->Ended());
  EXPECT_EQ(q->ExitStatus(), 1);
  EXPECT_TRUE(host.boxes.empty());
}

TEST_F(Startup, TemporaryNamesUseTempFolderAndTag) {
  Image("demo.org");
  setenv("TEMP", "/var/tmp/zt", 1);  // no trailing separator
  host.virtualSeconds = 3600;
  auto p = Start(dir + "/demo", "");
  ASSERT_FALSE(p->Ended());
  EXPECT_EQ(p->sh.TempFolder, "/var/tmp/zt/");
  // TempTag from the generator's first value (held in single precision) and the clock.
  UniformRandom fresh;
  const double r = static_cast<float>(fresh.Next());
  // With r at 0.5 and the clock at 3600 s this is 100 * 10000000 + 360000 = 1000360000, printed as
  // 3ba04840.
  const auto v = static_cast<uint32_t>(std::nearbyint(std::floor(r * 200) * 1e7 + 3600 * 100.0));
  char expected[16];
  std::snprintf(expected, sizeof expected, "%08x", v);
  EXPECT_EQ(p->sh.TempTag, expected);
  EXPECT_EQ(p->sh.ToneFilePath, "/var/tmp/zt/demo_" + std::string(expected) + "_" + std::to_string(::getpid()) + ".wav");
  // The guest's first random number is the generator's second value.
  EXPECT_EQ(p->svc.Random.Next(), fresh.Next());
}

TEST_F(Startup, TmpIsTheSecondChoice) {
  Image("demo.org");
  // The separator is already there and must not be doubled; SetUp has cleared TEMP, which would
  // otherwise win.
  setenv("TMP", "/tmp/second/", 1);
  auto p = Start(dir + "/demo", "");
  EXPECT_EQ(p->sh.TempFolder, "/tmp/second/");
}

TEST_F(Startup, GuestFileNamesArePlainNamesInTheImageFolder) {
  Image("demo.org");
  auto p = Start(dir + "/demo", "");
  struct Case {
    const char* name;
    bool allowed;
  } cases[] = {
      {"TEST.TXT", true}, {"data", true},     {"..", false},          {".", false},
      {"", false},        {"a/b", false},     {"../x", false},        {"/etc/passwd", false},
      {"C:X.TXT", false}, {"dir\\x", false},  {"..hidden", true},
  };
  // An empty result means refused. The test creates none of the allowed files, so resolving a name
  // does not require that it exists. "..hidden" shows that only the exact name ".." is refused,
  // not the prefix.
  for (const auto& c : cases) {
    const std::string resolved = ResolveGuestFileName(*p, c.name);
    if (c.allowed) EXPECT_EQ(resolved, dir + "/" + c.name) << c.name;
    else EXPECT_EQ(resolved, "") << c.name;
  }
}

}  // namespace
}  // namespace zavik
