// The sound of a video: the tone, given as signed 16-bit samples at the player's tone rate,
// resampled to the encoder's rate and format and cut into the encoder's frames.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include "media/encoder_stream.h"
#include "media/video_format.h"

namespace zavik::media {

class AudioStream {
 public:
  // Adds the sound stream to the file for input at `inputRate` samples a second.
  std::string Open(AVFormatContext& file, const VideoFormat& format, int inputRate);
  // The samples of one tick.
  std::string Add(AVFormatContext& file, std::span<const int16_t> samples);
  // Ends the sound after exactly `ticks` ticks of it (the resampler's tail cut or padded
  // with silence), so it lasts as long as the pictures, and writes what the encoder holds.
  std::string Finish(AVFormatContext& file, int64_t ticks);

 private:
  static constexpr int64_t Unbounded = std::numeric_limits<int64_t>::max();

  std::string OpenEncoder(AVFormatContext& file, const VideoFormat& format);
  std::string OpenResampler(int inputRate);
  std::string OpenBuffer();
  // Resamples `count` input samples (none: the resampler's tail) into the buffer.
  std::string Resample(const uint8_t** in, int count);
  std::string PadWithSilence(int64_t count);
  // Encodes frames from the buffer until `until` samples have been encoded; Unbounded:
  // whole frames only, as many as the buffer holds.
  std::string Drain(AVFormatContext& file, int64_t until);
  int64_t SamplesFor(int64_t ticks) const;

  EncoderStream stream_;
  ResamplePtr resample_;
  FifoPtr fifo_;
  FramePtr frame_;
  int outputRate_ = 0;
  int64_t encoded_ = 0;  // samples handed to the encoder: the next frame's time stamp
};

}  // namespace zavik::media
