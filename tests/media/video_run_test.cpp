// zavik-run --video end to end: the demo recorded, the file read back with FFmpeg. A
// picture a tick, each the window as --screenshots shows it when the run ends at that
// tick; the tone as the sound; the same run gives the same bytes.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "support/decoded_video.h"
#include "support/testkit.h"

namespace zavik {
namespace {

using test::DecodedVideo;
using test::DecodeVideo;
using test::Slurp;
using test::TempDir;
using test::TempFile;

const std::string Demo = std::string(ZAVIK_BUILD_DIR) + "/examples/demo.bin";
// The snake turns up, then right, and eats an apple (a tone) before tick 150.
const std::string DemoEvents = "10 key up\n49 key right\n";
constexpr int DemoTicks = 200;

QString Q(const std::string& s) { return QString::fromStdString(s); }

struct RunResult {
  int status = -1;
  std::string err;
};

RunResult RunZavik(const QStringList& args) {
  QProcess proc;
  proc.setProgram(ZAVIK_RUN);
  proc.setArguments(args);
  proc.start();
  proc.waitForFinished(120000);
  return {proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1, proc.readAllStandardError().toStdString()};
}

// Records the demo with the scripted keys for `ticks` ticks.
RunResult RecordDemo(const std::string& video, int ticks, int zoom = 1) {
  const std::string events = TempFile("demo.events", DemoEvents);
  return RunZavik({"--ticks", QString::number(ticks), "--events", Q(events), "--video", Q(video), "--video-zoom",
                   QString::number(zoom), Q(Demo)});
}

// The demo's window at the end of a run of `ticks` ticks with the same keys, as 0xFFRRGGBB
// words, each pixel made a zoom x zoom block.
QImage DemoScreenshot(int ticks, int zoom) {
  const std::string dir = TempDir("shot" + std::to_string(ticks));
  const std::string events = TempFile("shot.events", DemoEvents);
  RunZavik({"--ticks", QString::number(ticks), "--events", Q(events), "--screenshots", Q(dir), Q(Demo)});
  QImage shot(Q(dir + "/window0.png"));
  if (shot.isNull()) return shot;
  shot = shot.convertToFormat(QImage::Format_RGB32);
  return shot.scaled(shot.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

struct Difference {
  double mean = 0;   // mean absolute difference of a colour channel, 0 to 255
  int largest = 0;   // the largest one
  long pixels = 0;   // pixels that differ at all
};

// The screenshot against the picture's top left corner of the same size.
Difference Compare(const QImage& shot, const std::vector<uint32_t>& picture, int pictureWidth) {
  Difference d;
  long sum = 0;
  for (int y = 0; y < shot.height(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(shot.constScanLine(y));
    for (int x = 0; x < shot.width(); ++x) {
      const uint32_t a = row[x];
      const uint32_t b = picture[static_cast<size_t>(y) * static_cast<size_t>(pictureWidth) + static_cast<size_t>(x)];
      bool differs = false;
      for (const int shift : {16, 8, 0}) {
        const int e = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
        sum += e;
        d.largest = std::max(d.largest, e);
        differs = differs || e != 0;
      }
      d.pixels += differs;
    }
  }
  d.mean = static_cast<double>(sum) / (3.0 * shot.width() * shot.height());
  return d;
}

// The ticks whose pictures are compared: the first, one before the turn, the apple, the last.
const std::set<int64_t> ComparedTicks = {1, 40, 120, DemoTicks};

std::set<int64_t> Indices(const std::set<int64_t>& ticks) {
  std::set<int64_t> indices;
  for (const int64_t t : ticks) indices.insert(t - 1);
  return indices;
}

TEST(VideoRun, AGifHasAPictureATickEachTheScreenshotOfARunEndingThere) {
  const std::string video = TempDir("video") + "/demo.gif";
  const RunResult r = RecordDemo(video, DemoTicks);
  ASSERT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(r.err.find("libav"), std::string::npos) << "FFmpeg's messages stay off stderr: " << r.err;
  const DecodedVideo v = DecodeVideo(video, Indices(ComparedTicks));
  ASSERT_EQ(v.error, "");
  EXPECT_EQ(v.videoCodec, "gif");
  EXPECT_EQ(v.audioCodec, "");
  EXPECT_EQ(v.pictures, DemoTicks);
  for (const int64_t tick : ComparedTicks) {
    SCOPED_TRACE("tick " + std::to_string(tick));
    const QImage shot = DemoScreenshot(static_cast<int>(tick), 1);
    ASSERT_FALSE(shot.isNull());
    ASSERT_EQ(v.width, shot.width());
    ASSERT_EQ(v.height, shot.height());
    const Difference d = Compare(shot, v.kept.at(tick - 1), v.width);
    EXPECT_EQ(d.pixels, 0) << "the largest difference " << d.largest;
  }
  // The snake moves: the pictures are not all one.
  EXPECT_NE(v.kept.at(39), v.kept.at(DemoTicks - 1));
}

// H.264 in 4:2:0 is lossy: at 2x each surface pixel is a whole chroma block, so what is
// left is the encoder's quantisation, held to a mean of 1.5 of 255 per channel (it is
// about 0.5) and no channel off by more than 64 (about 45 at the sharpest edges).
TEST(VideoRun, AnMp4AtTwiceTheSizeShowsTheScreenshotsWithinTheCodecsLoss) {
  const std::string video = TempDir("video") + "/demo.mp4";
  const RunResult r = RecordDemo(video, DemoTicks, 2);
  ASSERT_EQ(r.status, 3) << r.err;
  const std::set<int64_t> ticks = {40, DemoTicks};
  const DecodedVideo v = DecodeVideo(video, Indices(ticks));
  ASSERT_EQ(v.error, "");
  EXPECT_EQ(v.videoCodec, "h264");
  EXPECT_EQ(v.audioCodec, "aac");
  EXPECT_EQ(v.pictures, DemoTicks);
  // The sound lasts as long as the pictures: 4 s at 48 kHz.
  EXPECT_EQ(v.soundRate, 48000);
  EXPECT_NEAR(static_cast<double>(v.sound.size()), 48000.0 * DemoTicks / 50, 1024);
  for (const int64_t tick : ticks) {
    SCOPED_TRACE("tick " + std::to_string(tick));
    const QImage shot = DemoScreenshot(static_cast<int>(tick), 2);
    ASSERT_FALSE(shot.isNull());
    // The sides are made even; the surface sits at the top left.
    ASSERT_EQ(v.width, shot.width() + shot.width() % 2);
    ASSERT_EQ(v.height, shot.height() + shot.height() % 2);
    const Difference d = Compare(shot, v.kept.at(tick - 1), v.width);
    EXPECT_LE(d.mean, 1.5);
    EXPECT_LE(d.largest, 64);
  }
}

TEST(VideoRun, AWebmHasVp9PicturesAndOpusSound) {
  const std::string video = TempDir("video") + "/demo.webm";
  const RunResult r = RecordDemo(video, 100);
  ASSERT_EQ(r.status, 3) << r.err;
  const DecodedVideo v = DecodeVideo(video, {});
  ASSERT_EQ(v.error, "");
  EXPECT_EQ(v.videoCodec, "vp9");
  EXPECT_EQ(v.audioCodec, "opus");
  EXPECT_EQ(v.pictures, 100);
  EXPECT_NEAR(static_cast<double>(v.sound.size()), 48000.0 * 100 / 50, 960);
}

TEST(VideoRun, TheSameRunGivesTheSameBytes) {
  for (const char* kind : {"gif", "mp4", "webm"}) {
    SCOPED_TRACE(kind);
    const std::string dir = TempDir(kind);
    const std::string first = dir + "/first." + kind, second = dir + "/second." + kind;
    ASSERT_EQ(RecordDemo(first, 120).status, 3);
    ASSERT_EQ(RecordDemo(second, 120).status, 3);
    const std::string a = Slurp(first), b = Slurp(second);
    EXPECT_GT(a.size(), 1000u);
    EXPECT_TRUE(a == b) << "the two files differ (" << a.size() << " and " << b.size() << " bytes)";
  }
}

// The root mean square and the zero crossings a second of the sound from `from` to `to`
// seconds.
struct Stretch {
  double rms = 0;
  double crossings = 0;
};
// The times of the first and the last sample louder than `level`, in seconds.
std::pair<double, double> Loud(const DecodedVideo& v, float level) {
  double first = -1, last = -1;
  for (size_t i = 0; i < v.sound.size(); ++i)
    if (std::abs(v.sound[i]) > level) {
      if (first < 0) first = static_cast<double>(i) / v.soundRate;
      last = static_cast<double>(i) / v.soundRate;
    }
  return {first, last};
}

Stretch Measure(const DecodedVideo& v, double from, double to) {
  const auto begin = static_cast<size_t>(from * v.soundRate), end = static_cast<size_t>(to * v.soundRate);
  Stretch s;
  long crossings = 0;
  for (size_t i = begin; i < end && i < v.sound.size(); ++i) {
    s.rms += static_cast<double>(v.sound[i]) * v.sound[i];
    if (i > begin && (v.sound[i - 1] < 0) != (v.sound[i] < 0)) ++crossings;
  }
  s.rms = std::sqrt(s.rms / static_cast<double>(end - begin));
  s.crossings = static_cast<double>(crossings) / (to - from);
  return s;
}

// tone_steps sounds 1000 Hz for 25 ticks from about its 25th tick, silence around it.
// The square wave's amplitude is 5000 of 32768; a lossy codec keeps its level within a
// fifth, its pitch (two zero crossings a cycle) and, within a tick, its start and length.
TEST(VideoRun, TheSoundIsTheTone) {
  for (const char* kind : {"mp4", "webm"}) {
    SCOPED_TRACE(kind);
    const std::string video = TempDir(kind) + "/tone." + kind;
    const RunResult r = RunZavik({"--ticks", "100", "--video", Q(video), Q(test::Guest("tone_steps"))});
    ASSERT_EQ(r.status, 3) << r.err;
    const DecodedVideo v = DecodeVideo(video, {});
    ASSERT_EQ(v.error, "");
    ASSERT_GT(v.soundRate, 0);
    EXPECT_LT(Measure(v, 0.0, 0.4).rms, 0.005);
    const Stretch tone = Measure(v, 0.6, 0.9);
    EXPECT_NEAR(tone.rms, 5000.0 / 32768, 5000.0 / 32768 / 5);
    EXPECT_NEAR(tone.crossings, 2000, 40);
    EXPECT_LT(Measure(v, 1.1, 2.0).rms, 0.005);
    const auto [first, last] = Loud(v, 0.05f);
    EXPECT_NEAR(first, 0.5, 0.04);
    EXPECT_NEAR(last - first, 0.5, 0.02);
  }
}

TEST(VideoRun, AVideoThatCannotBeMadeIsBadUsage) {
  const std::string dir = TempDir("bad");
  const struct {
    QStringList args;
    std::string message;
  } cases[] = {
      {{"--video", Q(dir + "/demo.avi")}, "--video takes a file named .mp4, .webm or .gif"},
      {{"--video", Q(dir + "/no/such/folder/demo.mp4")}, "cannot write " + dir + "/no/such/folder/demo.mp4"},
      {{"--video", Q(dir + "/demo.gif"), "--video-zoom", "5"}, "--video-zoom takes 1, 2, 3 or 4"},
      {{"--video", Q(dir + "/demo.gif"), "--replay", Q(dir + "/session.rec")}, "--video does not go with --replay"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    QStringList args = c.args;
    args << "--ticks" << "5" << Q(Demo);
    const RunResult r = RunZavik(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("zavik-run: " + c.message), std::string::npos) << r.err;
  }
}

// A full disk under the video: the run goes on to its end and writes its other outputs;
// the video's error is on stderr and the status says an output failed.
TEST(VideoRun, AVideoThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
  const std::string dir = TempDir("full");
  const std::string video = dir + "/full.mp4";
  ASSERT_EQ(::symlink("/dev/full", video.c_str()), 0);
  const std::string events = TempFile("demo.events", DemoEvents);
  const RunResult r = RunZavik({"--ticks", "150", "--events", Q(events), "--video", Q(video), "--state",
                                Q(dir + "/state.json"), Q(Demo)});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("zavik-run: cannot write " + video + ": No space left on device\n"), std::string::npos) << r.err;
  EXPECT_NE(Slurp(dir + "/state.json").find("\"ticks\": 150,"), std::string::npos);
}

}  // namespace
}  // namespace zavik
