#include "media/video_stream.h"

#include <cstring>

#include "media/canvas.h"

namespace zavik::media {

namespace {

// The canvas's pixels as FFmpeg names them: 0xFFRRGGBB words in the machine's byte order.
constexpr AVPixelFormat CanvasFormat = AV_PIX_FMT_RGB32;

bool IsGif(const AVCodec& encoder) { return encoder.id == AV_CODEC_ID_GIF; }

void Set(AVDictionary** options, const char* key, const char* value) { av_dict_set(options, key, value, 0); }

}  // namespace

std::string VideoStream::Open(AVFormatContext& file, const VideoFormat& format, int width, int height) {
  if (std::string error = OpenEncoder(file, format, width, height); !error.empty()) return error;
  return OpenFrame();
}

// 50 pictures a second of width x height: 4:2:0 for the video codecs, palette pictures for GIF.
std::string VideoStream::OpenEncoder(AVFormatContext& file, const VideoFormat& format, int width, int height) {
  if (std::string error = stream_.Create(file, format.videoEncoders, "picture"); !error.empty()) return error;
  AVCodecContext& c = stream_.Codec();
  const bool gif = IsGif(stream_.Encoder());
  c.width = width;
  c.height = height;
  c.time_base = AVRational{1, TicksPerSecond};
  c.framerate = AVRational{TicksPerSecond, 1};
  c.sample_aspect_ratio = AVRational{1, 1};
  c.pix_fmt = gif ? AV_PIX_FMT_PAL8 : AV_PIX_FMT_YUV420P;
  if (!gif) {
    // Studio range, BT.601: what swscale converts to by default, said in the file.
    c.color_range = AVCOL_RANGE_MPEG;
    c.colorspace = AVCOL_SPC_SMPTE170M;
    c.gop_size = TicksPerSecond * 5;
  }
  AVDictionary* options = nullptr;
  SetQuality(c, &options);
  stream_.SetPacketDuration(1);
  std::string error = stream_.OpenCodec(&options);
  av_dict_free(&options);
  return error;
}

// The picture handed to the encoder, and the conversion of the canvas into it.
std::string VideoStream::OpenFrame() {
  const AVCodecContext& c = stream_.Codec();
  frame_.reset(av_frame_alloc());
  if (!frame_) return "out of memory";
  frame_->format = c.pix_fmt;
  frame_->width = c.width;
  frame_->height = c.height;
  if (const int e = av_frame_get_buffer(frame_.get(), 0); e < 0) return AvError(e);
  if (IsGif(stream_.Encoder())) return "";
  scale_.reset(sws_getContext(c.width, c.height, CanvasFormat, c.width, c.height, c.pix_fmt,
                              SWS_POINT | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr));
  if (!scale_) return "cannot convert the pictures for the encoder";
  return "";
}

// Quality over size: the pictures are small and sharp-edged.
void VideoStream::SetQuality(AVCodecContext& c, AVDictionary** options) const {
  const std::string name = stream_.Encoder().name;
  if (name == "libx264") {
    Set(options, "preset", "veryfast");
    Set(options, "crf", "16");
  } else if (name == "libvpx-vp9") {
    c.bit_rate = 0;  // constant quality
    Set(options, "crf", "24");
    Set(options, "deadline", "realtime");
    Set(options, "cpu-used", "8");
    Set(options, "row-mt", "0");
  } else if (name == "libvpx") {
    c.bit_rate = 4000000;
    Set(options, "crf", "8");
    Set(options, "deadline", "realtime");
    Set(options, "cpu-used", "8");
  } else if (name == "mpeg4") {
    c.flags |= AV_CODEC_FLAG_QSCALE;
    c.global_quality = FF_QP2LAMBDA * 2;
  }
}

std::string VideoStream::Add(AVFormatContext& file, const Canvas& canvas, int64_t index) {
  // The encoder may still hold the last picture.
  if (const int e = av_frame_make_writable(frame_.get()); e < 0) return AvError(e);
  if (IsGif(stream_.Encoder())) {
    ToPalette(canvas);
  } else {
    const uint8_t* planes[] = {reinterpret_cast<const uint8_t*>(canvas.Pixels())};
    const int lines[] = {canvas.BytesPerLine()};
    sws_scale(scale_.get(), planes, lines, 0, canvas.Height(), frame_->data, frame_->linesize);
  }
  frame_->pts = index;
  return stream_.Send(file, frame_.get());
}

void VideoStream::ToPalette(const Canvas& canvas) {
  for (int y = 0; y < canvas.Height(); ++y)
    palette_.Index(canvas.Pixels() + static_cast<size_t>(y) * static_cast<size_t>(canvas.Width()), canvas.Width(),
                   frame_->data[0] + static_cast<ptrdiff_t>(y) * frame_->linesize[0]);
  std::memcpy(frame_->data[1], palette_.Entries().data(), AVPALETTE_SIZE);
}

}  // namespace zavik::media
