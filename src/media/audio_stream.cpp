/*
 * Turns the tone's mono samples into encoded packets in the output file. Samples pass through the
 * resampler into a FIFO, and Drain cuts the FIFO into encoder frames, because the resampler's
 * output rarely matches a frame's length. Open comes first, then Add for each piece of sound, then
 * Finish once, which flushes the resampler, trims or pads to the wanted length and flushes the
 * encoder. Errors come back as text, and an empty string means success.
 */
#include "media/audio_stream.h"

#include <algorithm>
#include <limits>

#include "media/video_stream.h"

namespace zavik::media {

namespace {

constexpr int PreferredRate = 48000;
constexpr int MonoBitRate = 96000;

// 48 kHz when the encoder takes it, else its first rate.
int RateFor(const AVCodec& encoder) {
  // A null table means the encoder states no limits on its rate; otherwise the list ends with a
  // zero.
  if (!encoder.supported_samplerates) return PreferredRate;
  for (const int* r = encoder.supported_samplerates; *r; ++r)
    if (*r == PreferredRate) return PreferredRate;
  return encoder.supported_samplerates[0];
}

}  // namespace

std::string AudioStream::Open(AVFormatContext& file, const VideoFormat& format, int inputRate) {
  // The order matters: the resampler and the buffer take their format, rate and frame size from
  // the codec context, which is settled only once the encoder is open.
  if (std::string error = OpenEncoder(file, format); !error.empty()) return error;
  if (std::string error = OpenResampler(inputRate); !error.empty()) return error;
  return OpenBuffer();
}

// One channel at 48 kHz (or the encoder's first rate), in the encoder's first format.
std::string AudioStream::OpenEncoder(AVFormatContext& file, const VideoFormat& format) {
  if (std::string error = stream_.Create(file, format.audioEncoders, "sound"); !error.empty()) return error;
  AVCodecContext& c = stream_.Codec();
  const AVCodec& encoder = stream_.Encoder();
  c.sample_fmt = encoder.sample_fmts ? encoder.sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
  c.sample_rate = RateFor(encoder);
  outputRate_ = c.sample_rate;
  // One time unit is one sample, so Drain can use its running sample count directly as the time
  // stamp.
  c.time_base = AVRational{1, c.sample_rate};
  c.bit_rate = MonoBitRate;
  const AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  if (const int e = av_channel_layout_copy(&c.ch_layout, &mono); e < 0) return AvError(e);
  return stream_.OpenCodec(nullptr);
}

// From the tone's signed 16-bit samples to the encoder's rate and format.
std::string AudioStream::OpenResampler(int inputRate) {
  AVCodecContext& c = stream_.Codec();
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;  // the resampler's options take it as changeable
  SwrContext* resample = nullptr;
  if (const int e = swr_alloc_set_opts2(&resample, &c.ch_layout, c.sample_fmt, c.sample_rate, &mono,
                                        AV_SAMPLE_FMT_S16, inputRate, 0, nullptr);
      e < 0)
    return AvError(e);
  resample_.reset(resample);
  if (const int e = swr_init(resample_.get()); e < 0) return "cannot resample the sound: " + AvError(e);
  return "";
}

// The buffer the resampled sound waits in, and the frame it goes to the encoder in.
std::string AudioStream::OpenBuffer() {
  const AVCodecContext& c = stream_.Codec();
  // An encoder that accepts frames of any length reports a frame size of 0; 1024 is used then. The
  // FIFO starts with room for four frames and grows when a write needs more.
  const int frameSize = c.frame_size > 0 ? c.frame_size : 1024;
  fifo_.reset(av_audio_fifo_alloc(c.sample_fmt, 1, frameSize * 4));
  frame_.reset(av_frame_alloc());
  if (!fifo_ || !frame_) return "out of memory";
  frame_->format = c.sample_fmt;
  frame_->sample_rate = c.sample_rate;
  frame_->nb_samples = frameSize;
  if (const int e = av_channel_layout_copy(&frame_->ch_layout, &c.ch_layout); e < 0) return AvError(e);
  // The format, sample count and channel layout must be set before this call, which sizes the
  // frame's buffer from them.
  if (const int e = av_frame_get_buffer(frame_.get(), 0); e < 0) return AvError(e);
  return "";
}

// Works from the total tick count and multiplies before dividing, so rounding costs less than one
// sample over the whole video instead of adding up tick by tick.
int64_t AudioStream::SamplesFor(int64_t ticks) const {
  return ticks * outputRate_ / TicksPerSecond;
}

std::string AudioStream::Resample(const uint8_t** in, int count) {
  // This is an upper bound that includes samples the resampler still holds from earlier calls;
  // swr_convert reports how many it really made. At least one sample is allocated below because
  // FFmpeg refuses a zero-length buffer.
  const int room = swr_get_out_samples(resample_.get(), count);
  if (room < 0) return AvError(room);
  uint8_t* out[1] = {nullptr};
  if (const int e = av_samples_alloc(out, nullptr, 1, std::max(room, 1), stream_.Codec().sample_fmt, 0); e < 0)
    return AvError(e);
  const int made = swr_convert(resample_.get(), out, room, in, count);
  std::string error;
  if (made < 0) error = "cannot resample the sound: " + AvError(made);
  else if (made > 0 && av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(out), made) < made) error = "out of memory";
  av_freep(&out[0]);
  return error;
}

std::string AudioStream::Add(AVFormatContext& file, std::span<const int16_t> samples) {
  const uint8_t* in[] = {reinterpret_cast<const uint8_t*>(samples.data())};
  if (std::string error = Resample(in, static_cast<int>(samples.size())); !error.empty()) return error;
  return Drain(file, Unbounded);
}

std::string AudioStream::Drain(AVFormatContext& file, int64_t until) {
  const int frameSize = frame_->nb_samples;
  for (;;) {
    // With frames of 1024 and 2500 samples waiting, an unbounded drain sends two frames and leaves
    // 452 for later; from a fresh start with `until` at 2500, it sends those 452 as a short last
    // frame. A bounded call expects the FIFO to reach `until` already, which Finish arranges by
    // padding.
    const int n = static_cast<int>(std::min<int64_t>({frameSize, until - encoded_, av_audio_fifo_size(fifo_.get())}));
    // Whole frames only, but for the last one.
    if (n <= 0 || (n < frameSize && until == Unbounded)) return "";
    // The encoder may still hold a reference to the buffer sent last time; this gives the frame a
    // buffer of its own before it is overwritten.
    if (const int e = av_frame_make_writable(frame_.get()); e < 0) return AvError(e);
    if (av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame_->data), n) < n)
      return "cannot read the sound buffer";
    frame_->nb_samples = n;
    frame_->pts = encoded_;
    encoded_ += n;
    std::string error = stream_.Send(file, frame_.get());
    // Restored even when sending failed, since the frame's sample count is also where Drain reads
    // the full frame size.
    frame_->nb_samples = frameSize;
    if (!error.empty()) return error;
  }
}

std::string AudioStream::PadWithSilence(int64_t count) {
  if (count <= 0) return "";
  const int n = static_cast<int>(count);
  const AVSampleFormat format = stream_.Codec().sample_fmt;
  uint8_t* planes[1] = {nullptr};
  if (const int e = av_samples_alloc(planes, nullptr, 1, n, format, 0); e < 0) return AvError(e);
  av_samples_set_silence(planes, 0, n, 1, format);
  const int written = av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(planes), n);
  av_freep(&planes[0]);
  return written < n ? "out of memory" : "";
}

std::string AudioStream::Finish(AVFormatContext& file, int64_t ticks) {
  // The resampler's delayed samples first; then as many as the pictures last, the rest of
  // the buffer left out or silence added.
  if (std::string error = Resample(nullptr, 0); !error.empty()) return error;
  const int64_t wanted = SamplesFor(ticks);
  // With 48000 wanted, 46080 encoded and 1500 waiting, 420 silent samples are added. With 2000
  // waiting the count is -80: nothing is added, and Drain stops at 48000, leaving 80 unread.
  if (std::string error = PadWithSilence(wanted - encoded_ - av_audio_fifo_size(fifo_.get())); !error.empty())
    return error;
  if (std::string error = Drain(file, wanted); !error.empty()) return error;
  return stream_.Send(file, nullptr);
}

}  // namespace zavik::media
