// A video file read back with FFmpeg's libraries, as a player of it would see it: the
// pictures (those asked for kept, all counted) as 0xFFRRGGBB pixels, and the sound as
// one channel of floats.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zavik::test {

struct DecodedVideo {
  std::string error;  // "" when the file was read to its end
  std::string videoCodec, audioCodec;  // FFmpeg's names; audioCodec "" without sound
  int width = 0, height = 0;
  int64_t pictures = 0;
  std::map<int64_t, std::vector<uint32_t>> kept;  // picture index -> its pixels
  std::vector<float> sound;
  int soundRate = 0;
};

// Reads the whole file, keeping the pictures whose indices (0 is the first) are in `keep`.
DecodedVideo DecodeVideo(const std::string& path, const std::set<int64_t>& keep);

}  // namespace zavik::test
