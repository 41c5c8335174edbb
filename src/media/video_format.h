// What a video file's name asks for: the container, and the encoders to try for its
// pictures and its sound, first choice first.
#pragma once

#include <string>
#include <vector>

namespace zavik::media {

struct VideoFormat {
  std::string muxer;                       // FFmpeg's name of the container
  std::vector<std::string> videoEncoders;  // first available wins
  std::vector<std::string> audioEncoders;  // empty: the container has no sound
  bool evenSize = true;                    // the pictures are 4:2:0, whose sides must be even
  bool needsAPicture = false;              // a file without pictures is no file of this kind
};

// By the name's extension, in any case: .mp4 (H.264, else MPEG-4 part 2; AAC, else MP3),
// .webm (VP9, else VP8; Opus, else Vorbis) and .gif (no sound). Nothing for any other name.
const VideoFormat* FormatForPath(const std::string& path);

// The extensions FormatForPath knows, for messages and file dialogs: ".mp4, .webm or .gif".
inline constexpr const char* VideoExtensions = ".mp4, .webm or .gif";

}  // namespace zavik::media
