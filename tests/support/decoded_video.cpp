/*
 * Decodes a recorded video back into pixels and samples that tests can compare. DecodeVideo opens
 * the file and a decoder for its best video and audio streams, then hands each packet to the
 * decoder of its stream; Decode passes the resulting frames on to a Reader, which writes into the
 * DecodedVideo. After the last packet both decoders are drained, as they may still hold frames.
 * Errors travel as text: an empty string means success, and the first error ends the work, with
 * what was decoded until then left in the result.
 */
#include "support/decoded_video.h"

#include "media/ffmpeg.h"

namespace zavik::test {

namespace {

using namespace media;

struct Decoder {
  int stream = -1;
  CodecContextPtr codec;
};

// A file without a stream of this type is no error: `codec` stays null, which the caller tests,
// and the negative `stream` matches no packet.
std::string OpenDecoder(AVFormatContext& file, AVMediaType type, Decoder& d) {
  d.stream = av_find_best_stream(&file, type, -1, -1, nullptr, 0);
  if (d.stream < 0) return "";
  const AVCodecParameters* parameters = file.streams[d.stream]->codecpar;
  const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
  if (!decoder) return "no decoder";
  d.codec.reset(avcodec_alloc_context3(decoder));
  avcodec_parameters_to_context(d.codec.get(), parameters);
  d.codec->thread_count = 1;
  if (const int e = avcodec_open2(d.codec.get(), decoder, nullptr); e < 0) return AvError(e);
  return "";
}

class Reader {
 public:
  // Keeps references only, so both arguments must outlive the Reader.
  Reader(DecodedVideo& out, const std::set<int64_t>& keep) : out_(out), keep_(keep) {}

  // Counts every picture from 0 but converts only those asked for. The scaler is released into
  // sws_getCachedContext because that call either reuses the old context or frees it; keeping
  // ownership here would free it twice.
  void Picture(const AVFrame& f) {
    const int64_t index = out_.pictures++;
    out_.width = f.width;
    out_.height = f.height;
    if (!keep_.count(index)) return;
    // Back to 0xFFRRGGBB words, with the colour rules the recorder converted by.
    scale_.reset(sws_getCachedContext(scale_.release(), f.width, f.height, static_cast<AVPixelFormat>(f.format),
                                      f.width, f.height, AV_PIX_FMT_RGB32, SWS_POINT | SWS_ACCURATE_RND | SWS_BITEXACT,
                                      nullptr, nullptr, nullptr));
    std::vector<uint32_t>& pixels = out_.kept[index];
    pixels.resize(static_cast<size_t>(f.width) * static_cast<size_t>(f.height));
    uint8_t* planes[] = {reinterpret_cast<uint8_t*>(pixels.data())};
    // Rows lie close together at four bytes a pixel: a width of 320 gives 1280 bytes a row.
    const int lines[] = {f.width * 4};
    sws_scale(scale_.get(), f.data, f.linesize, 0, f.height, planes, lines);
  }

  void Sound(const AVFrame& f) {
    // The first frame sets up the conversion to mono floats. The rate stays the same, so a frame
    // never yields more samples than it brought.
    if (!resample_) {
      AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
      SwrContext* s = nullptr;
      AVChannelLayout in{};
      av_channel_layout_copy(&in, &f.ch_layout);
      swr_alloc_set_opts2(&s, &mono, AV_SAMPLE_FMT_FLT, f.sample_rate, &in,
                          static_cast<AVSampleFormat>(f.format), f.sample_rate, 0, nullptr);
      av_channel_layout_uninit(&in);
      resample_.reset(s);
      swr_init(resample_.get());
      out_.soundRate = f.sample_rate;
    }
    const size_t at = out_.sound.size();
    out_.sound.resize(at + static_cast<size_t>(f.nb_samples));
    // Taken after the resize, which may move the samples.
    uint8_t* planes[] = {reinterpret_cast<uint8_t*>(out_.sound.data() + at)};
    const int made = swr_convert(resample_.get(), planes, f.nb_samples, const_cast<const uint8_t**>(f.extended_data),
                                 f.nb_samples);
    // Cuts off the room that wasn't filled: with 1000 samples held and a frame of 1024, a failed
    // conversion goes back to 1000.
    out_.sound.resize(at + static_cast<size_t>(std::max(made, 0)));
  }

 private:
  DecodedVideo& out_;
  const std::set<int64_t>& keep_;
  ScalePtr scale_;
  ResamplePtr resample_;
};

// Hands a packet (nullptr: the end) to the decoder and its frames to `use`.
template <typename Use>
std::string Decode(Decoder& d, const AVPacket* packet, AVFrame& frame, Use use) {
  if (const int e = avcodec_send_packet(d.codec.get(), packet); e < 0 && e != AVERROR_EOF) return AvError(e);
  for (;;) {
    const int e = avcodec_receive_frame(d.codec.get(), &frame);
    // EAGAIN means the decoder wants another packet. Reading on until then leaves it ready to
    // accept the next send.
    if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) return "";
    if (e < 0) return AvError(e);
    use(frame);
    // The frame is reused, so `use` must copy what it wants to keep.
    av_frame_unref(&frame);
  }
}

}  // namespace

DecodedVideo DecodeVideo(const std::string& path, const std::set<int64_t>& keep) {
  DecodedVideo out;
  AVFormatContext* opened = nullptr;
  if (const int e = avformat_open_input(&opened, path.c_str(), nullptr, nullptr); e < 0) {
    out.error = AvError(e);
    return out;
  }
  // Owned only from here on: avformat_open_input frees the context itself when it fails.
  InputFormatPtr file(opened);
  if (const int e = avformat_find_stream_info(file.get(), nullptr); e < 0) {
    out.error = AvError(e);
    return out;
  }
  Decoder video, audio;
  out.error = OpenDecoder(*file, AVMEDIA_TYPE_VIDEO, video);
  if (out.error.empty()) out.error = OpenDecoder(*file, AVMEDIA_TYPE_AUDIO, audio);
  if (!out.error.empty()) return out;
  if (video.codec) out.videoCodec = video.codec->codec->name;
  if (audio.codec) out.audioCodec = audio.codec->codec->name;
  Reader reader(out, keep);
  const auto picture = [&reader](const AVFrame& f) { reader.Picture(f); };
  const auto sound = [&reader](const AVFrame& f) { reader.Sound(f); };
  PacketPtr packet(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  while (out.error.empty() && av_read_frame(file.get(), packet.get()) >= 0) {
    if (packet->stream_index == video.stream) out.error = Decode(video, packet.get(), *frame, picture);
    else if (packet->stream_index == audio.stream) out.error = Decode(audio, packet.get(), *frame, sound);
    av_packet_unref(packet.get());
  }
  // A null packet tells the decoder that no more will come, and it gives out the frames it held
  // back; without this the last pictures could be lost.
  if (out.error.empty() && video.codec) out.error = Decode(video, nullptr, *frame, picture);
  if (out.error.empty() && audio.codec) out.error = Decode(audio, nullptr, *frame, sound);
  return out;
}

}  // namespace zavik::test
