// The palette of a GIF recording: one for the whole video, that grows as colours appear,
// so a colour keeps its index from frame to frame. While a video has at most 256 colours
// its GIF is exact; a colour that comes after the palette is full takes the nearest entry.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>

namespace zavik::media {

class GifPalette {
 public:
  static constexpr int Size = 256;

  // Writes the index of each of the `count` pixels (0xFFRRGGBB) to `indices`, adding new
  // colours to the palette while there is room.
  void Index(const uint32_t* pixels, int count, uint8_t* indices);
  // The entries as FFmpeg's palette pictures want them (0xAARRGGBB), all opaque: unused
  // ones are black. (The GIF encoder takes an entry with a clear alpha for the transparent
  // index of its frame differences; an entry that a later colour fills must not be it.)
  GifPalette() { entries_.fill(0xFF000000u); }
  const std::array<uint32_t, Size>& Entries() const { return entries_; }
  int Used() const { return used_; }

 private:
  uint8_t IndexOf(uint32_t rgb);
  uint8_t Nearest(uint32_t rgb) const;

  std::array<uint32_t, Size> entries_{};
  int used_ = 0;
  std::unordered_map<uint32_t, uint8_t> index_;  // every colour seen, with its entry
  uint32_t lastColour_ = 0;                       // the last colour looked up, and its entry
  uint8_t lastIndex_ = 0;
  bool haveLast_ = false;
};

}  // namespace zavik::media
