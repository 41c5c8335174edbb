// One encoded stream of an output file: its encoder, the file's stream, and the way from
// pictures or sound to packets in the file.
#pragma once

#include <string>
#include <vector>

#include "media/ffmpeg.h"

namespace zavik::media {

class EncoderStream {
 public:
  // Finds the first encoder of `names` that this FFmpeg has and adds a stream to `file`
  // for it; "" or what is wrong ("no encoder for .gif: gif").
  std::string Create(AVFormatContext& file, const std::vector<std::string>& names, const std::string& what);
  // Opens the encoder once its context is filled in (with the encoder's private options).
  std::string OpenCodec(AVDictionary** options);

  AVCodecContext& Codec() { return *codec_; }
  const AVCodecContext& Codec() const { return *codec_; }
  const AVCodec& Encoder() const { return *encoder_; }

  // Hands one frame (nullptr: the end) to the encoder and writes the packets it gives back.
  std::string Send(AVFormatContext& file, const AVFrame* frame);
  // The length of a packet that the encoder gives none, in the encoder's time base (a
  // picture's: one tick), so the file's last picture lasts a tick too.
  void SetPacketDuration(int64_t duration) { packetDuration_ = duration; }

 private:
  const AVCodec* encoder_ = nullptr;
  CodecContextPtr codec_;
  AVStream* stream_ = nullptr;  // owned by the file
  PacketPtr packet_;
  int64_t packetDuration_ = 0;
};

}  // namespace zavik::media
