// The video recorder in-process: the picture's size and what is painted on it, ticks
// without a window, more colours than a GIF palette holds, bad names; and the tone track.
#include <gtest/gtest.h>

#include <vector>

#include "display/surface.h"
#include "media/tone_track.h"
#include "media/video_recorder.h"
#include "services/tones.h"
#include "support/decoded_video.h"
#include "support/testkit.h"

namespace zavik {
namespace {

using test::DecodedVideo;
using test::DecodeVideo;
using test::TempDir;

// Pixels are compared as whole 32-bit values, so the alpha byte must be FF here, as it is in what
// OpaquePixel gives for the other expected colours.
constexpr uint32_t Black = 0xFF000000u;

// A surface of w x h whose pixel (x, y) has the colour `colour(x, y)`.
template <typename Colour>
Surface Painted(int w, int h, Colour colour) {
  Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.SetPixel(x, y, colour(x, y));
  return s;
}

// Pixels lie row after row, so width must be that of the decoded picture, zoom included, and not
// the surface's. Nothing checks x and y against the size.
uint32_t At(const std::vector<uint32_t>& pixels, int width, int x, int y) {
  return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

// Records the pictures (nullptr: no window) into `path` at `zoom`, a silent tone each.
std::string Record(const std::string& path, int zoom, const std::vector<const Surface*>& pictures) {
  // The first failing step ends the recording and its message is returned; an empty string means
  // that opening, every tick and closing worked. The surfaces are only pointed to and must outlive
  // the call.
  VideoRecorder recorder;
  if (std::string error = recorder.Open(path, zoom); !error.empty()) return error;
  for (const Surface* picture : pictures)
    if (std::string error = recorder.AddTick(picture, {}); !error.empty()) return error;
  return recorder.Close();
}

TEST(VideoRecorder, LaterSurfacesOfAnotherSizeAreCutOrSurroundedByBlack) {
  // The two surfaces have 60 and 48 colours, together fewer than a GIF palette's 256, so the
  // decoded pixels can be compared exactly.
  const Surface first = Painted(10, 6, [](int x, int y) { return MakeRgb(20 * x, 40 * y, 90); });
  const Surface wider = Painted(12, 4, [](int x, int y) { return MakeRgb(200, 10 * x, 50 * y); });
  const std::string path = TempDir("v") + "/sizes.gif";
  ASSERT_EQ(Record(path, 3, {&first, &wider}), "");
  // The list names the pictures whose pixels are wanted; only those may be read from kept below.
  const DecodedVideo v = DecodeVideo(path, {0, 1});
  ASSERT_EQ(v.error, "");
  ASSERT_EQ(v.pictures, 2);
  // The first surface fixes the size for the whole video: 10 x 6 at zoom 3. The second alone would
  // have made 36 x 12.
  ASSERT_EQ(v.width, 30);
  ASSERT_EQ(v.height, 18);
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 30; ++x) {
      ASSERT_EQ(At(v.kept.at(0), 30, x, y), OpaquePixel(first.GetPixel(x / 3, y / 3))) << x << "," << y;
      // The second surface covers 4 * 3 = 12 rows, and black fills the other 6. Its columns 10 and
      // 11 would start at x = 30 and are cut off.
      const uint32_t second = y < 12 ? OpaquePixel(wider.GetPixel(x / 3, y / 3)) : Black;
      ASSERT_EQ(At(v.kept.at(1), 30, x, y), second) << x << "," << y;
    }
}

TEST(VideoRecorder, TicksBeforeTheFirstWindowAreBlackPicturesOfItsSize) {
  const Surface window = Painted(8, 8, [](int x, int y) { return MakeRgb(255, 32 * x, 32 * y); });
  const std::string path = TempDir("v") + "/late.gif";
  // The size is known only at the fourth tick, yet the three pictures before it must already have
  // it. The last nullptr checks that a window that goes away leaves black and not its old picture.
  ASSERT_EQ(Record(path, 1, {nullptr, nullptr, nullptr, &window, nullptr}), "");
  const DecodedVideo v = DecodeVideo(path, {0, 2, 3, 4});
  ASSERT_EQ(v.error, "");
  EXPECT_EQ(v.pictures, 5);
  ASSERT_EQ(v.width, 8);
  ASSERT_EQ(v.height, 8);
  for (const int64_t black : {0, 2, 4}) EXPECT_EQ(v.kept.at(black), std::vector<uint32_t>(64, Black)) << black;
  // The far corner, 32 * 7 = 224 in green and blue, shows that the whole window was painted.
  EXPECT_EQ(At(v.kept.at(3), 8, 7, 7), OpaquePixel(MakeRgb(255, 224, 224)));
}

TEST(VideoRecorder, ARecordingWithoutAnyWindowHasTheFallbackSizeAtItsZoom) {
  const std::string path = TempDir("v") + "/none.gif";
  ASSERT_EQ(Record(path, 2, {nullptr, nullptr}), "");
  // An empty list keeps no pixels; the count and the size are still filled in.
  const DecodedVideo v = DecodeVideo(path, {});
  ASSERT_EQ(v.error, "");
  EXPECT_EQ(v.pictures, 2);
  EXPECT_EQ(v.width, 2 * VideoRecorder::FallbackWidth);
  EXPECT_EQ(v.height, 2 * VideoRecorder::FallbackHeight);
}

TEST(VideoRecorder, Mp4AndWebmSidesAreMadeEven) {
  const Surface odd = Painted(7, 5, [](int, int) { return MakeRgb(0, 128, 255); });
  for (const char* kind : {"mp4", "webm"}) {
    SCOPED_TRACE(kind);
    const std::string path = TempDir(kind) + "/odd." + kind;
    ASSERT_EQ(Record(path, 1, {&odd, &odd, &odd}), "");
    const DecodedVideo v = DecodeVideo(path, {});
    ASSERT_EQ(v.error, "");
    EXPECT_EQ(v.pictures, 3);
    // Odd sides are rounded up, 7 x 5 to 8 x 6, so no column or row of the window is lost.
    EXPECT_EQ(v.width, 8);
    EXPECT_EQ(v.height, 6);
  }
}

// 512 colours: the first 256 the GIF meets keep their own, the others take the nearest of
// them.
TEST(VideoRecorder, AGifOfMoreThan256ColoursGivesTheLaterOnesTheNearestEntry) {
  const auto colour = [](int x, int y) { return MakeRgb(8 * x, 16 * y, 8 * x + 4 * y); };
  const Surface many = Painted(32, 16, colour);
  const std::string path = TempDir("v") + "/many.gif";
  ASSERT_EQ(Record(path, 1, {&many}), "");
  const DecodedVideo v = DecodeVideo(path, {0});
  ASSERT_EQ(v.error, "");
  const std::vector<uint32_t>& picture = v.kept.at(0);
  int exact = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) {
      const uint32_t got = At(picture, 32, x, y), want = OpaquePixel(colour(x, y));
      // The comparison adds 1 for each pixel that kept its own colour.
      exact += got == want;
      // Rows 0 to 7 are the first 256 colours met.
      if (y < 8) {
        EXPECT_EQ(got, want) << x << "," << y;
      }
      // Red, green and blue in turn, cast to int first because an unsigned difference would wrap
      // below zero. The bound is wide since green in row 15 is 240 while the palette's rows reach
      // only 16 * 7 = 112, which is 128 away.
      for (const int shift : {16, 8, 0})
        EXPECT_LE(std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)), 128)
            << x << "," << y;
    }
  EXPECT_GE(exact, 256);
  // If all 512 came back exact, the picture would not have overflowed the palette and the test
  // would prove nothing.
  EXPECT_LT(exact, 512);
}

TEST(VideoRecorder, WhatCannotBeRecordedSaysWhy) {
  const std::string dir = TempDir("bad");
  // The messages are compared in full, including the system's own text for a missing directory.
  // Zooms 0 and 5 lie just outside the allowed range on either side.
  const struct {
    std::string path;
    int zoom;
    std::string error;
  } cases[] = {
      {dir + "/a.avi", 1, "cannot write " + dir + "/a.avi: a video's name ends in .mp4, .webm or .gif"},
      {dir + "/a.gif", 0, "the video's zoom must be 1 to 4"},
      {dir + "/a.gif", 5, "the video's zoom must be 1 to 4"},
      {dir + "/missing/a.mp4", 1, "cannot write " + dir + "/missing/a.mp4: No such file or directory"},
  };
  for (const auto& c : cases) {
    // A new recorder for each case, so that no state left by one refusal can affect the next.
    VideoRecorder recorder;
    EXPECT_EQ(recorder.Open(c.path, c.zoom), c.error);
    EXPECT_FALSE(recorder.IsOpen());
  }
  // From here one recorder goes through all the steps, each relying on the state the step before
  // left, so their order matters.
  VideoRecorder recorder;
  ASSERT_EQ(recorder.Open(dir + "/b.gif", 1), "");
  // The refusal must leave the first recording open: the next AddTick is answered about its tone,
  // not about a missing recording.
  EXPECT_EQ(recorder.Open(dir + "/c.gif", 1), "a video is being recorded already");
  const std::vector<int16_t> shortTone(100, 0);
  EXPECT_EQ(recorder.AddTick(nullptr, shortTone), "a tick's tone must have 1280 samples");
  // A bad tone ends the recording, which is why the next tick finds none and the same recorder can
  // be opened again below.
  EXPECT_FALSE(recorder.IsOpen());
  EXPECT_EQ(recorder.AddTick(nullptr, {}), "no video is being recorded");
  // A GIF holds at least one picture; the other kinds can be empty.
  ASSERT_EQ(recorder.Open(dir + "/empty.gif", 1), "");
  // Even a failed Close must leave the recorder free, since the loop below opens it again.
  EXPECT_EQ(recorder.Close(), "cannot write " + dir + "/empty.gif: no tick was recorded");
  for (const char* kind : {"mp4", "webm"}) {
    ASSERT_EQ(recorder.Open(dir + "/empty." + kind, 1), "");
    EXPECT_EQ(recorder.Close(), "") << kind;
    EXPECT_EQ(DecodeVideo(dir + "/empty." + kind, {}).pictures, 0) << kind;
  }
}

// The tone track, tick after tick: each step the services' state after a tick, and what
// the tick's samples must be: a frequency's loop from an offset, or silence (0).
TEST(ToneTrack, FollowsWhatThePlayerLoops) {
  constexpr size_t Tick = VideoRecorder::TickSamples;
  // The steps run in order on one track and build on each other: the offsets Tick and 2 * Tick
  // hold only because the steps before them played the earlier part of the same loop.
  const struct Step {
    const char* what;
    bool looping;
    // While looping, -1 and 0 start nothing new: the 440 loop goes on from where it was.
    int32_t lastTone;
    int32_t heard;   // the loop heard, 0 for silence
    size_t offset;   // where in that loop the tick starts
  } steps[] = {
      {"silence at first", false, 0, 0, 0},
      {"a tone starts its loop", true, 1000, 1000, 0},
      {"and goes on through it", true, 1000, 1000, Tick},
      {"another frequency starts its own loop", true, 440, 440, 0},
      {"a closed track goes on playing", true, -1, 440, Tick},
      {"so does a reopened one", true, 0, 440, 2 * Tick},
      {"a stop is silence", false, 440, 0, 0},
      {"the same tone again starts afresh", true, 440, 440, 0},
  };
  media::ToneTrack track;
  // One buffer serves all steps, so at the silent step after 440 it still holds that tone, and
  // Next must overwrite it with zeros.
  std::vector<int16_t> samples(Tick);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    track.Next(s.looping, s.lastTone, samples);
    if (s.heard == 0) {
      EXPECT_EQ(samples, std::vector<int16_t>(Tick, 0));
      continue;
    }
    const std::vector<int16_t> loop = ToneSamples(s.heard);
    // Guards the modulo below, which would divide by zero on an empty loop.
    ASSERT_FALSE(loop.empty());
    // The index wraps at the loop's end, so the loop may be shorter than a tick and its length
    // need not divide a tick evenly.
    for (size_t i = 0; i < Tick; ++i) ASSERT_EQ(samples[i], loop[(s.offset + i) % loop.size()]) << i;
  }
}

}  // namespace
}  // namespace zavik
