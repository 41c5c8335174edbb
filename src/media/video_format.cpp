/*
 * Looks up a path's extension, lower-cased, in a fixed table whose entries name the container and
 * its encoders.
 */
#include "media/video_format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

namespace zavik::media {

namespace {

struct Named {
  const char* extension;
  VideoFormat format;
};

const std::array<Named, 3>& Formats() {
  // Static, because FormatForPath returns pointers into this table and the recorder keeps one for
  // a whole recording.
  static const std::array<Named, 3> formats = {{
      {".mp4", {"mp4", {"libx264", "mpeg4"}, {"aac", "libmp3lame"}, true}},
      {".webm", {"webm", {"libvpx-vp9", "libvpx"}, {"libopus", "libvorbis"}, true}},
      {".gif", {"gif", {"gif"}, {}, false, true}},
  }};
  return formats;
}

}  // namespace

const VideoFormat* FormatForPath(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // tolower is defined only for unsigned char values and EOF, hence the parameter type; "Run.MP4"
  // finds ".mp4".
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const Named& named : Formats())
    if (extension == named.extension) return &named.format;
  return nullptr;
}

}  // namespace zavik::media
