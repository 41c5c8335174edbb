// The pictures of a video: 50 a second, one a tick, each the canvas of that tick.
#pragma once

#include <string>

#include "media/encoder_stream.h"
#include "media/gif_palette.h"
#include "media/video_format.h"

namespace zavik::media {

class Canvas;

inline constexpr int TicksPerSecond = 50;

class VideoStream {
 public:
  // Adds the picture stream for canvases of that size to the file; "" or what is wrong.
  std::string Open(AVFormatContext& file, const VideoFormat& format, int width, int height);
  // The picture of tick `index` (0, 1, 2, ...).
  std::string Add(AVFormatContext& file, const Canvas& canvas, int64_t index);
  // Writes what the encoder still holds.
  std::string Finish(AVFormatContext& file) { return stream_.Send(file, nullptr); }

 private:
  std::string OpenEncoder(AVFormatContext& file, const VideoFormat& format, int width, int height);
  std::string OpenFrame();
  void SetQuality(AVCodecContext& c, AVDictionary** options) const;
  void ToPalette(const Canvas& canvas);

  EncoderStream stream_;
  FramePtr frame_;
  ScalePtr scale_;      // the canvas to the encoder's pixel format (not for GIF)
  GifPalette palette_;  // GIF only
};

}  // namespace zavik::media
