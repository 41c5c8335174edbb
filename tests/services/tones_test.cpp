// The tone-file writer and the tone commands.
#include "fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "services/tones.h"

namespace fs = std::filesystem;

namespace zavik::test {
namespace {

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
int16_t Sample(const std::vector<uint8_t>& b, size_t i) {
  return static_cast<int16_t>(b[44 + 2 * i] | (b[45 + 2 * i] << 8));
}
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
// The period of a tone of `hz` hertz.
uint32_t Period(uint32_t hz) { return static_cast<uint32_t>(4294967296.0 / hz); }

class Tones : public ServicesTest {
 protected:
  void SetUp() override {
    Init();
    path = TempDir("tmp") + "/tone.wav";
    p().sh.ToneFilePath = path;
  }
  std::string path;
};

TEST_F(Tones, SampleCounts) {
  struct Case {
    int32_t hz;
    size_t samples;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{440, 1600}, Case{1000, 1024}, Case{20000, 8192}}) {
    const std::vector<uint8_t> bytes = ToneFileBytes(p(), c.hz);
    EXPECT_EQ(bytes.size(), 44 + 2 * c.samples) << c.hz;
    EXPECT_EQ(Le32(bytes, 4), bytes.size() - 8) << c.hz;
    EXPECT_EQ(Le32(bytes, 40), bytes.size() - 44) << c.hz;
  }
}

TEST_F(Tones, FileOf440HzExactToTheByte) {
  Run(0x100, {0x8C, 0, 9761289, 0x00});
  const std::vector<uint8_t> b = ReadFile(path);
  ASSERT_EQ(b.size(), 3244u);
  const std::string head(b.begin(), b.begin() + 16);
  EXPECT_EQ(head, std::string("RIFF\xA4\x0C\0\0WAVEfmt ", 16));
  EXPECT_EQ(Le32(b, 16), 16u);
  EXPECT_EQ(Le32(b, 20), 0x00010001u);  // PCM, one channel
  EXPECT_EQ(Le32(b, 24), 64000u);
  EXPECT_EQ(Le32(b, 28), 128000u);
  EXPECT_EQ(Le32(b, 32), 0x00100002u);  // two bytes a frame, 16 bits
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(Le32(b, 40), 3200u);
  // The square wave: 0 at the cycle start, +5000 in the first half, -5000 in the second.
  EXPECT_EQ(Sample(b, 0), 0);
  EXPECT_EQ(Sample(b, 1), 5000);    // phase 440
  EXPECT_EQ(Sample(b, 72), 5000);   // phase 31680
  EXPECT_EQ(Sample(b, 73), -5000);  // phase 32120
  EXPECT_EQ(Sample(b, 1599), -5000);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(host().played, std::vector<std::string>{path});
  EXPECT_TRUE(p().svc.ToneLooping);
  EXPECT_TRUE(p().svc.ToneFileMade);
}

TEST_F(Tones, SameToneAgainOnlyRestartsTheLoop) {
  Run(0x100, {0x8C, 0, Period(1000), 0x00});
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "marker";
  Run(0x100, {0x8C, 0, Period(1000), 0x00});
  EXPECT_EQ(ReadFile(path).size(), 6u);
  EXPECT_EQ(host().played.size(), 2u);
  Run(0x100, {0x8C, 0, Period(440), 0x00});
  EXPECT_EQ(ReadFile(path).size(), 3244u);
}

TEST_F(Tones, SilenceStopsTheSound) {
  Run(0x100, {0x8C, 0, Period(440), 0x8C, 0, 0, 0x00});
  EXPECT_EQ(host().soundStops, 1);
  EXPECT_FALSE(p().svc.ToneLooping);
  EXPECT_TRUE(fs::exists(path));
}

TEST_F(Tones, OpenAndClose) {
  Run(0x100, {0x80, 0, 1, 0x00});
  EXPECT_EQ(TopLine(), "SoundTrackOpen: Not exist, Tone number.");
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(p().svc.ToneFileMade);
  Run(0x100, {0x80, 0, 0, 0x00});
  EXPECT_EQ(ReadFile(path).size(), 46u);  // one silent sample
  EXPECT_TRUE(host().played.empty());
  Run(0x100, {0x8C, 0, Period(440), 0x84, 0, 0x00});
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(p().svc.ToneLooping);  // closing the track does not stop a looping tone
  // The same tone after the close writes its file again rather than naming a missing one.
  Run(0x100, {0x8C, 0, Period(440), 0x00});
  EXPECT_EQ(ReadFile(path).size(), 3244u);
}

TEST_F(Tones, OddPeriods) {
  // 1 and 2 give frequencies above 32 bits: the highest one, capped at 8192 samples.
  Run(0x100, {0x8C, 0, 1, 0x00});
  EXPECT_EQ(ReadFile(path).size(), 44u + 2 * 8192);
  // A negative period: no tone file, and nothing left sounding.
  Run(0x100, {0x8C, 0, 0xFFFFFFFF, 0x00});
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(p().svc.ToneLooping);
  EXPECT_EQ(host().soundStops, 1);
}

TEST_F(Tones, ToneFileIsNeverWrittenThroughALink) {
  const std::string victim = TempDir("victim") + "/precious";
  std::ofstream(victim) << "keep";
  fs::create_symlink(victim, path);
  Run(0x100, {0x8C, 0, Period(440), 0x00});
  EXPECT_EQ(ReadFile(victim).size(), 4u);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
  EXPECT_EQ(ReadFile(path).size(), 3244u);
}

TEST_F(Tones, ToneWhoseFileCannotBeCreatedFreshIsNotPlayed) {
  // Something the player cannot remove sits at the name: a folder with a file inside.
  fs::create_directory(path);
  std::ofstream(path + "/inside") << "x";
  Run(0x100, {0x8C, 0, Period(440), 0x00});
  EXPECT_TRUE(host().played.empty());
  EXPECT_FALSE(p().svc.ToneLooping);
  EXPECT_NE(TopLine().find("the tone is not played"), std::string::npos) << TopLine();
  // The same tone again is not played either; once the name is free it is.
  Run(0x100, {0x8C, 0, Period(440), 0x00});
  EXPECT_TRUE(host().played.empty());
  fs::remove_all(path);
  Run(0x100, {0x8C, 0, Period(1000), 0x00});
  EXPECT_EQ(host().played, std::vector<std::string>{path});
  EXPECT_EQ(ReadFile(path).size(), 2092u);
}

TEST_F(Tones, ShutdownStopsTheToneAndDeletesTheFile) {
  host().SetConsoleVisible(false);
  Run(0x100, {0x8C, 0, Period(440), 0x08, 0x00});
  EXPECT_TRUE(p().Ended());
  EXPECT_EQ(p().ExitStatus(), 0);
  EXPECT_FALSE(host().soundLooping);
  EXPECT_FALSE(fs::exists(path));
}

// A recording's tone is the file's: the same samples, for every kind of frequency.
TEST_F(Tones, ToneSamplesAreTheSamplesOfTheToneFile) {
  for (const int32_t hz : {0, 1, 440, 1000, 1047, 20000, 64000, 2147483647}) {
    const std::vector<uint8_t> file = ToneFileBytes(p(), hz);
    const std::vector<int16_t> samples = ToneSamples(hz);
    ASSERT_EQ(samples.size(), (file.size() - 44) / 2) << hz;
    for (size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(samples[i], Sample(file, i)) << hz << " at " << i;
  }
  EXPECT_TRUE(ToneSamples(-5).empty());
}

}  // namespace
}  // namespace zavik::test
