/*
 * Carries frames through one encoder into one stream of an output file. Create picks the encoder
 * and makes the context, the caller fills that context in, OpenCodec starts it, and Send then
 * moves each frame in and the finished packets out. A last Send with a null frame empties the
 * encoder.
 */
#include "media/encoder_stream.h"

namespace zavik::media {

std::string EncoderStream::Create(AVFormatContext& file, const std::vector<std::string>& names,
                                  const std::string& what) {
  // The order of the names is the order of preference.
  for (const std::string& name : names)
    if ((encoder_ = avcodec_find_encoder_by_name(name.c_str()))) break;
  if (!encoder_) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    return "this FFmpeg has no " + what + " encoder (" + list + ")";
  }
  codec_.reset(avcodec_alloc_context3(encoder_));
  packet_.reset(av_packet_alloc());
  stream_ = avformat_new_stream(&file, nullptr);
  if (!codec_ || !packet_ || !stream_) return "out of memory";
  stream_->id = static_cast<int>(file.nb_streams) - 1;
  // Output that depends on nothing but the input: no encoder or library version strings,
  // no threads that could split the work differently from one run to the next.
  codec_->flags |= AV_CODEC_FLAG_BITEXACT;
  codec_->thread_count = 1;
  // Such containers keep the codec's headers in the file header, not in the packets; the flag must
  // be set before the encoder is opened.
  if (file.oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  return "";
}

std::string EncoderStream::OpenCodec(AVDictionary** options) {
  if (const int e = avcodec_open2(codec_.get(), encoder_, options); e < 0)
    return std::string("cannot start the ") + encoder_->name + " encoder: " + AvError(e);
  // Only a request: the muxer may choose another time base when it writes the header, which is why
  // Send rescales every packet.
  stream_->time_base = codec_->time_base;
  if (const int e = avcodec_parameters_from_context(stream_->codecpar, codec_.get()); e < 0) return AvError(e);
  return "";
}

std::string EncoderStream::Send(AVFormatContext& file, const AVFrame* frame) {
  if (const int e = avcodec_send_frame(codec_.get(), frame); e < 0)
    return std::string("the ") + encoder_->name + " encoder failed: " + AvError(e);
  for (;;) {
    const int e = avcodec_receive_packet(codec_.get(), packet_.get());
    // The encoder either wants another frame or has been fully flushed; neither is an error.
    if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) return "";
    if (e < 0) return std::string("the ") + encoder_->name + " encoder failed: " + AvError(e);
    // Filled in before the rescaling, as packetDuration_ is in the encoder's time base.
    if (packet_->duration <= 0) packet_->duration = packetDuration_;
    av_packet_rescale_ts(packet_.get(), codec_->time_base, stream_->time_base);
    packet_->stream_index = stream_->index;
    // The file takes the packet's data and leaves the packet empty.
    if (const int w = av_interleaved_write_frame(&file, packet_.get()); w < 0) return AvError(w);
  }
}

}  // namespace zavik::media
