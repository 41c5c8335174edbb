// Records a run as a video file: one picture a tick (50 a second, the ticks' 20 ms of
// guest time), with the tone as its sound. The file's name chooses the kind: .mp4 (H.264
// or MPEG-4 part 2, with AAC or MP3), .webm (VP9 or VP8, with Opus or Vorbis) or .gif
// (no sound; exact while the video has at most 256 colours). The same ticks give the same
// bytes: the encoders run on one thread and the files carry no time of writing and no
// library versions.
//
// The picture's size is that of the first tick's surface at the zoom (sides made even for
// .mp4 and .webm); a later surface of another size is painted at the top left, cut or
// surrounded by black. Ticks without a surface, before the first one, are black pictures
// of that size; when none has come after FirstPictureWait ticks (or at Close), the video
// has the size of a FallbackWidth x FallbackHeight surface at the zoom.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace zavik {

class Surface;

class VideoRecorder {
 public:
  static constexpr int TickSamples = 1280;  // the tone of one tick: 20 ms at 64000 a second
  static constexpr int ToneRate = 64000;
  static constexpr int FirstPictureWait = 50;
  static constexpr int FallbackWidth = 320, FallbackHeight = 240;

  VideoRecorder();
  ~VideoRecorder();  // a recording still open is closed, its file finished
  VideoRecorder(const VideoRecorder&) = delete;
  VideoRecorder& operator=(const VideoRecorder&) = delete;

  // Starts a recording into `path` at `zoom` (1 to 4). "" or what is wrong: a name that
  // is no video kind, no encoder for it, a file that cannot be written.
  std::string Open(const std::string& path, int zoom);
  bool IsOpen() const { return static_cast<bool>(file_); }
  // One tick: its surface (nullptr: no window), and TickSamples samples of its tone (an
  // empty span: silence). "" or what went wrong; after an error the recording is closed,
  // its file left as far as it got.
  std::string AddTick(const Surface* picture, std::span<const int16_t> tone);
  // Finishes the file. "" or what went wrong (a GIF of no tick at all cannot be made).
  std::string Close();
  // The ticks recorded so far.
  int64_t Ticks() const { return ticks_; }

 private:
  struct File;
  std::string Begin(int width, int height);
  std::string Write(const Surface* picture, std::span<const int16_t> tone);
  std::string WritePending();
  std::string Fail(std::string error);

  std::unique_ptr<File> file_;
  int zoom_ = 1;
  int64_t ticks_ = 0;
};

}  // namespace zavik
