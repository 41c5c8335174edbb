// Tones through QSoundEffect on a real sound service: the tests' own PulseAudio server
// (support/sound_server.h), started for the process before its first test when a sound
// test is to run, so nothing in the process reaches another server first.
#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QCoreApplication>
#include <QEvent>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QSoundEffect>
#include <fstream>

#include "desktop_rig.h"
#include "support/sound_server.h"
#include "support/testkit.h"

namespace zavik::test {
namespace {

// A RIFF WAVE file of the tone format: 64000 samples per second, mono, 16 bits, a square
// wave of `cycle` samples repeated to `samples`.
void WriteTone(const std::string& path, int samples, int cycle) {
  auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto le16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  std::string data;
  for (int i = 0; i < samples; ++i) data += le16(static_cast<uint16_t>(i % cycle < cycle / 2 ? 5000 : -5000));
  std::string file = "RIFF" + le32(36 + data.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(64000) +
                     le32(128000) + le16(2) + le16(16) + "data" + le32(data.size()) + data;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << file;
}

constexpr const char* SuiteName = "SoundTest";

bool SoundTestsRun() {
  const ::testing::UnitTest& all = *::testing::UnitTest::GetInstance();
  for (int i = 0; i < all.total_test_suite_count(); ++i) {
    const ::testing::TestSuite& suite = *all.GetTestSuite(i);
    if (std::string(suite.name()) == SuiteName && suite.test_to_run_count() > 0) return true;
  }
  return false;
}

// Points the process at the tests' sound server before the first test runs.
class SoundServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!SoundTestsRun()) return;
    const SoundServer& server = SoundServer::Shared();
    if (server.Running()) server.UseInThisProcess();
  }
};

// Google Test owns the environment.
::testing::Environment* const soundEnvironment = ::testing::AddGlobalTestEnvironment(new SoundServerEnvironment);

// A sound test without a sound server fails: it never passes by skipping.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const SoundServer& server = SoundServer::Shared();
    ASSERT_TRUE(server.Running()) << server.Error();
    ASSERT_FALSE(QMediaDevices::audioOutputs().isEmpty()) << "no audio output on the tests' sound server";
  }
  // What the sound effect hands to deleteLater when it goes (its audio sink) is freed
  // here: no event loop runs after the test to do it.
  void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(SoundTest, PlaysLoopingAndReloadsARewrittenFile) {
  QtHost host;
  const std::string path = TempDir("tone") + "/zavik_tone.wav";
  WriteTone(path, 1600, 145);
  host.PlayLooping(path);
  ASSERT_NE(host.Sound(), nullptr);
  const QSoundEffect& sound = *host.Sound();
  const auto playing = [&] { return sound.status() == QSoundEffect::Ready && sound.isPlaying(); };
  EXPECT_EQ(sound.loopCount(), QSoundEffect::Infinite);
  ASSERT_TRUE(DesktopRig::RunUntil(playing, 5000)) << "status " << sound.status();

  // The same name, new contents: the sound is loaded again, not kept from before.
  QSignalSpy status(&sound, &QSoundEffect::statusChanged);
  WriteTone(path, 1024, 64);
  host.PlayLooping(path);
  ASSERT_TRUE(DesktopRig::RunUntil(playing, 5000)) << "status " << sound.status();
  EXPECT_GE(status.count(), 2);  // through Null and Loading to Ready
  EXPECT_EQ(sound.source(), QUrl::fromLocalFile(QString::fromStdString(path)));

  host.StopSound();
  EXPECT_TRUE(DesktopRig::RunUntil([&] { return !sound.isPlaying(); }, 2000));
}

TEST_F(SoundTest, StoppingBeforeAnyToneIsHarmless) {
  QtHost host;
  host.StopSound();
  EXPECT_EQ(host.Sound(), nullptr);
}

}  // namespace
}  // namespace zavik::test
