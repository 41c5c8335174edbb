// Image loading: loadable images, refused images, restoration through dekomp, reloads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "session/console_actions.h"
#include "support/testkit.h"

namespace fs = std::filesystem;

namespace zavik {
namespace {

using test::Rig;
using test::TempDir;
using test::TempFile;

std::string Header(const char* signature, uint32_t part1, uint32_t part2, size_t length) {
  std::string img(length, '\0');
  img.replace(8, 4, signature);
  for (int i = 0; i < 4; ++i) {
    img[16 + i] = static_cast<char>(part1 >> (8 * i));
    img[20 + i] = static_cast<char>(part2 >> (8 * i));
  }
  for (size_t i = 24; i < length; ++i) img[i] = static_cast<char>(i * 7);
  return img;
}

TEST(Loader, LoadsALoadableImage) {
  const std::string bytes = Header("KEME", 0x2000, 0x800, 4096);
  Rig rig(TempFile("a.bin", bytes));
  ASSERT_FALSE(rig.p().Ended()) << rig.host.endReason;
  const Machine& m = rig.p().cpu;
  ASSERT_EQ(m.CodeMemory.size, 4096u);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), m.CodeMemory.bytes.begin(),
                         [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));
  EXPECT_EQ(m.DataMemory.size, 0x2800u);
  EXPECT_TRUE(std::all_of(m.DataMemory.bytes.begin(), m.DataMemory.bytes.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(m.SegRegs, (std::array<int32_t, 6>{15, 7, 15, 15, 15, 39}));
  EXPECT_EQ(m.Regs, (std::array<int32_t, 8>{}));
  EXPECT_EQ(m.EIP, 0u);
  EXPECT_EQ(m.EFLAGS, 0x7202u);
  EXPECT_EQ(m.InstrCount, 0);
  EXPECT_FALSE(rig.host.ConsoleVisible());
}

TEST(Loader, RefusesWhatIsNotAnExecutable) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"short", Header("KEME", 16, 0, 23)},
      {"text", "This is a text file, not an image at all.\n"},
      {"bad signature", Header("KEMF", 16, 0, 64)},
      {"zero data", Header("KEME", 0, 0, 64)},
      {"negative data", Header("KEME", 0xFFFFFFF0, 0, 64)},
      {"sum below one", Header("KEME", 0x10, 0xFFFFFFF0, 64)},
      {"absurd data", Header("KEME", 0x40000000, 1, 64)},
      {"wrapping sum", Header("KEME", 0x7FFFFFFF, 0x7FFFFFFF, 64)},
  };
  for (const auto& c : cases) {
    Rig rig(TempFile("bad.bin", c.bytes));
    EXPECT_TRUE(rig.p().Ended()) << c.name;
    EXPECT_EQ(rig.p().ExitStatus(), 1) << c.name;
    ASSERT_EQ(rig.host.boxes.size(), 1u) << c.name;
    EXPECT_EQ(rig.host.boxes[0], "ZAVIK実行ファイルではありません") << c.name;
  }
}

TEST(Loader, AMissingImageEndsWithTheHostsReport) {
  Rig rig(TempDir("none") + "/missing.bin");
  EXPECT_TRUE(rig.p().Ended());
  EXPECT_EQ(rig.p().ExitStatus(), 1);
  ASSERT_EQ(rig.host.boxes.size(), 1u);
  EXPECT_NE(rig.host.boxes[0].find("No such file or directory"), std::string::npos);
}

TEST(Loader, AReloadGivesFreshMemoryFromTheFile) {
  const std::string path = TempFile("r.bin", Header("KEME", 0x100, 0, 64));
  Rig rig(path);
  Player& p = rig.p();
  p.cpu.DataMemory.bytes[5] = 9;
  p.cpu.CodeMemory.bytes[30] = 1;
  p.cpu.Regs[EAX] = 7;
  p.cpu.EIP = 40;
  p.con.Log.Prepend("old");
  p.run.SetToggle(TEmu, false);
  p.con.Set(TArrow, true);
  p.ToggleClicked(TReset, true);
  ASSERT_FALSE(p.Ended());
  EXPECT_EQ(p.cpu.DataMemory.bytes[5], 0);
  EXPECT_EQ(p.cpu.CodeMemory.bytes[30], static_cast<uint8_t>(30 * 7));
  EXPECT_EQ(p.cpu.Regs[EAX], 0);
  EXPECT_EQ(p.cpu.EIP, 0u);
  EXPECT_TRUE(p.con.Log.Empty());
  EXPECT_TRUE(p.con.Check1[TEmu]);
  EXPECT_FALSE(p.con.Check1[TReset]);
  EXPECT_FALSE(p.con.Check1[TArrow]);
}

// dekomp is played by a small script put on PATH: it copies the image named by the
// environment variable DEKOMP_SOURCE to its out: path and logs its arguments.
struct Restoration : ::testing::Test {
  std::string dir, bin, temp, savedPath;
  void SetUp() override {
    dir = TempDir("restore");
    bin = dir + "/bin";
    temp = dir + "/temp";
    fs::create_directories(bin);
    fs::create_directories(temp);
    savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("TEMP", temp.c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", savedPath.c_str(), 1);
    unsetenv("TEMP");
    unsetenv("DEKOMP_SOURCE");
  }
  void InstallDekomp() {
    const std::string script = bin + "/dekomp";
    std::ofstream(script) << "#!/bin/sh\n"
                             "echo \"$@\" > \"" << dir << "/args\"\n"
                             "out=\"${3#out:}\"\n"
                             "cat \"$DEKOMP_SOURCE\" > \"$out\"\n";
    fs::permissions(script, fs::perms::owner_all);
    setenv("PATH", (bin + ":" + savedPath).c_str(), 1);
  }
};

TEST_F(Restoration, RestoresACompressedImageAndDeletesTheCopyAtShutdown) {
  InstallDekomp();
  const std::string loadable = TempFile("plain.bin", Header("KEME", 0x100, 0, 100));
  setenv("DEKOMP_SOURCE", loadable.c_str(), 1);
  const std::string packed = TempFile("packed.bin", Header("ZAVI", 0x100, 0, 64));
  Rig rig(packed);
  Player& p = rig.p();
  ASSERT_FALSE(p.Ended()) << rig.host.endReason;
  const std::string restored = temp + "/zavik-run_" + p.sh.TempTag + ".bin";
  EXPECT_EQ(p.sh.ImagePath, restored);
  EXPECT_TRUE(p.sh.ImageRestored);
  EXPECT_EQ(p.cpu.CodeMemory.size, 100u);
  std::ifstream args(dir + "/args");
  std::string line;
  std::getline(args, line);
  EXPECT_EQ(line, "-restore in:" + packed + " out:" + restored);
  EXPECT_EQ(fs::status(restored).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // A reload reads the restored file again and does not run the tool.
  fs::remove(dir + "/args");
  p.ToggleClicked(TReset, true);
  EXPECT_FALSE(fs::exists(dir + "/args"));
  EXPECT_TRUE(p.sh.ImageRestored);

  p.CloseConsole();
  EXPECT_TRUE(p.Ended());
  EXPECT_EQ(p.ExitStatus(), 0);
  EXPECT_FALSE(fs::exists(restored));
}

TEST_F(Restoration, AToolThatCannotStartEndsWithAMessage) {
  setenv("PATH", bin.c_str(), 1);  // no dekomp anywhere
  Rig rig(TempFile("packed.bin", Header("ZAVI", 0x100, 0, 64)));
  EXPECT_TRUE(rig.p().Ended());
  EXPECT_EQ(rig.p().ExitStatus(), 1);
  ASSERT_FALSE(rig.host.boxes.empty());
  EXPECT_NE(rig.host.boxes[0].find("dekomp"), std::string::npos);
}

TEST_F(Restoration, ARestoredImageCompressedAgainGetsOneMoreRoundOnly) {
  InstallDekomp();
  const std::string packed = TempFile("packed.bin", Header("ZAVI", 0x100, 0, 64));
  setenv("DEKOMP_SOURCE", packed.c_str(), 1);  // the tool "restores" to a compressed image
  Rig rig(packed);
  EXPECT_TRUE(rig.p().Ended());
  EXPECT_EQ(rig.p().ExitStatus(), 1);
  ASSERT_EQ(rig.host.boxes.size(), 1u);
  EXPECT_EQ(rig.host.boxes[0], "圧縮実行ファイルを展開できませんでした。");
}

}  // namespace
}  // namespace zavik
