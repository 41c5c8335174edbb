/*
 * Turns ticks into an encoded file through FFmpeg. Open creates the output but writes no header,
 * since the picture size is unknown until a surface comes. AddTick holds early ticks back as a
 * count and their tone; once a size is settled, Begin opens the streams and writes the header,
 * WritePending catches up, and from then on each tick goes straight to Write. Close settles a size
 * itself if need be, drains the encoders and writes the trailer. The File object lives exactly as
 * long as the recording, and an error in AddTick or Close drops it.
 */
#include "media/video_recorder.h"

#include <optional>
#include <vector>

#include "display/surface.h"
#include "media/audio_stream.h"
#include "media/canvas.h"
#include "media/ffmpeg.h"
#include "media/video_format.h"
#include "media/video_stream.h"

namespace zavik {

using namespace media;

// Everything that belongs to one recording. An empty canvas means that Begin has not run yet,
// which is how AddTick and Close tell the two phases apart.
struct VideoRecorder::File {
  std::string path;
  const VideoFormat* format = nullptr;
  OutputFormatPtr context;
  // From the first picture on (Begin):
  std::optional<Canvas> canvas;
  int zoom = 1;
  VideoStream video;
  std::optional<AudioStream> audio;
  int64_t pictures = 0;  // written so far
  // The ticks before the first picture: how many, and their tone.
  int64_t pendingTicks = 0;
  // Holds TickSamples samples for every pending tick, silent ones included; WritePending relies on
  // this to find a tick's tone by its index.
  std::vector<int16_t> pendingTone;
};

namespace {

std::string CannotWrite(const std::string& path, const std::string& why) { return "cannot write " + path + ": " + why; }

// Whether this FFmpeg has one of the encoders.
bool HasEncoder(const std::vector<std::string>& names) {
  for (const std::string& name : names)
    if (avcodec_find_encoder_by_name(name.c_str())) return true;
  return false;
}

}  // namespace

VideoRecorder::VideoRecorder() = default;

VideoRecorder::~VideoRecorder() {
  if (IsOpen()) Close();
}

std::string VideoRecorder::Open(const std::string& path, int zoom) {
  if (IsOpen()) return "a video is being recorded already";
  if (zoom < MinVideoZoom || zoom > MaxVideoZoom) return "the video's zoom must be 1 to 4";
  const VideoFormat* format = FormatForPath(path);
  if (!format) return CannotWrite(path, std::string("a video's name ends in ") + VideoExtensions);
  // Checked before the output is opened, so that a missing encoder does not leave an empty file
  // behind or truncate an existing one.
  if (!HasEncoder(format->videoEncoders) || (!format->audioEncoders.empty() && !HasEncoder(format->audioEncoders)))
    return CannotWrite(path, "this FFmpeg has no encoder for it");
  // FFmpeg's own messages (the encoders' statistics) would mix with the player's lines on
  // stderr; what goes wrong comes back here as an error code and is reported by the caller.
  av_log_set_level(AV_LOG_QUIET);
  auto file = std::make_unique<File>();
  file->path = path;
  file->format = format;
  AVFormatContext* context = nullptr;
  if (const int e = avformat_alloc_output_context2(&context, nullptr, format->muxer.c_str(), path.c_str()); e < 0)
    return CannotWrite(path, AvError(e));
  // The context belongs to file from here on, so the return on a failed avio_open releases it too.
  file->context.reset(context);
  // No time of writing, no library version, no random identifiers in the file.
  context->flags |= AVFMT_FLAG_BITEXACT;
  if (const int e = avio_open(&context->pb, path.c_str(), AVIO_FLAG_WRITE); e < 0) return CannotWrite(path, AvError(e));
  // Set only after every step has succeeded: a failed Open leaves IsOpen false. The tick count is
  // reset here and not in Close, so Ticks() still answers after the recording ends.
  file_ = std::move(file);
  zoom_ = zoom;
  ticks_ = 0;
  return "";
}

std::string VideoRecorder::Fail(std::string error) {
  // The text comes by value because callers build it from the File's path, which this reset
  // destroys.
  file_.reset();
  return error;
}

std::string VideoRecorder::Begin(int width, int height) {
  File& f = *file_;
  f.zoom = FittingZoom(width, height, zoom_);
  f.canvas.emplace(width * f.zoom, height * f.zoom, f.format->evenSize);
  AVFormatContext& c = *f.context;
  if (std::string error = f.video.Open(c, *f.format, f.canvas->Width(), f.canvas->Height()); !error.empty())
    return CannotWrite(f.path, error);
  if (!f.format->audioEncoders.empty()) {
    f.audio.emplace();
    if (std::string error = f.audio->Open(c, *f.format, ToneRate); !error.empty()) return CannotWrite(f.path, error);
  }
  // The header describes the streams, so both must have been added and opened before it.
  if (const int e = avformat_write_header(&c, nullptr); e < 0) return CannotWrite(f.path, AvError(e));
  return "";
}

std::string VideoRecorder::Write(const Surface* picture, std::span<const int16_t> tone) {
  File& f = *file_;
  f.canvas->Paint(picture, f.zoom);
  if (std::string error = f.video.Add(*f.context, *f.canvas, f.pictures++); !error.empty())
    return CannotWrite(f.path, error);
  if (!f.audio) return "";
  // A silent tick still sends 1280 zero samples; skipping it would let later sound run ahead of
  // the pictures.
  const std::vector<int16_t> silence(tone.empty() ? TickSamples : 0, 0);
  if (std::string error = f.audio->Add(*f.context, tone.empty() ? std::span<const int16_t>(silence) : tone);
      !error.empty())
    return CannotWrite(f.path, error);
  return "";
}

std::string VideoRecorder::WritePending() {
  File& f = *file_;
  const std::span<const int16_t> tone(f.pendingTone);
  for (int64_t i = 0; i < f.pendingTicks; ++i) {
    // Tick 2, for example, has its tone at samples 2560 to 3839.
    const auto at = static_cast<size_t>(i) * TickSamples;
    if (std::string error = Write(nullptr, tone.subspan(at, TickSamples)); !error.empty()) return error;
  }
  f.pendingTicks = 0;
  f.pendingTone.clear();
  return "";
}

std::string VideoRecorder::AddTick(const Surface* picture, std::span<const int16_t> tone) {
  if (!IsOpen()) return "no video is being recorded";
  if (!tone.empty() && tone.size() != TickSamples) return Fail("a tick's tone must have 1280 samples");
  File& f = *file_;
  ++ticks_;
  // With a wait of 50, ticks 1 to 50 without a surface are held; a 51st one falls through, settles
  // on the fallback size and is written after them.
  if (!f.canvas && !picture && f.pendingTicks < FirstPictureWait) {
    ++f.pendingTicks;
    if (tone.empty()) f.pendingTone.resize(f.pendingTone.size() + TickSamples, 0);
    else f.pendingTone.insert(f.pendingTone.end(), tone.begin(), tone.end());
    return "";
  }
  if (!f.canvas) {
    const bool any = picture != nullptr;
    if (std::string error = Begin(any ? picture->Width() : FallbackWidth, any ? picture->Height() : FallbackHeight);
        !error.empty())
      return Fail(error);
    // Held ticks go first, because Write numbers the pictures in the order of its calls.
    if (std::string error = WritePending(); !error.empty()) return Fail(error);
  }
  if (std::string error = Write(picture, tone); !error.empty()) return Fail(error);
  return "";
}

std::string VideoRecorder::Close() {
  if (!IsOpen()) return "no video is being recorded";
  File& f = *file_;
  // Tests the ticks and not the canvas: a GIF of held ticks only is still made, from black
  // pictures.
  if (ticks_ == 0 && f.format->needsAPicture) return Fail(CannotWrite(f.path, "no tick was recorded"));
  // Reached when the recording ends before a size was settled, such as after 30 ticks without a
  // window; those 30 are written now.
  if (!f.canvas) {
    if (std::string error = Begin(FallbackWidth, FallbackHeight); !error.empty()) return Fail(error);
    if (std::string error = WritePending(); !error.empty()) return Fail(error);
  }
  // Both encoders must hand over their last packets before the trailer, which ends the file's
  // contents.
  if (std::string error = f.video.Finish(*f.context); !error.empty()) return Fail(CannotWrite(f.path, error));
  if (f.audio) {
    if (std::string error = f.audio->Finish(*f.context, f.pictures); !error.empty())
      return Fail(CannotWrite(f.path, error));
  }
  if (const int e = av_write_trailer(f.context.get()); e < 0) return Fail(CannotWrite(f.path, AvError(e)));
  // Closing the file writes what its buffer still holds.
  if (const int e = avio_closep(&f.context->pb); e < 0) return Fail(CannotWrite(f.path, AvError(e)));
  file_.reset();
  return "";
}

}  // namespace zavik
