#include "media/gif_palette.h"

#include <cstdlib>
#include <limits>

namespace zavik::media {

namespace {

constexpr uint32_t Opaque = 0xFF000000u;
// The colours remembered with their nearest entry once the palette is full: a bound on
// the memory a picture of many colours can take.
constexpr size_t MaxRemembered = size_t{1} << 16;

int Channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

// The squared distance of two colours in RGB.
int Distance(uint32_t a, uint32_t b) {
  int sum = 0;
  for (const int shift : {16, 8, 0}) {
    const int d = Channel(a, shift) - Channel(b, shift);
    sum += d * d;
  }
  return sum;
}

}  // namespace

void GifPalette::Index(const uint32_t* pixels, int count, uint8_t* indices) {
  for (int i = 0; i < count; ++i) {
    const uint32_t rgb = pixels[i] & 0xFFFFFFu;
    // Runs of one colour are the rule: the last lookup is kept.
    if (!haveLast_ || rgb != lastColour_) {
      lastIndex_ = IndexOf(rgb);
      lastColour_ = rgb;
      haveLast_ = true;
    }
    indices[i] = lastIndex_;
  }
}

uint8_t GifPalette::IndexOf(uint32_t rgb) {
  if (const auto found = index_.find(rgb); found != index_.end()) return found->second;
  uint8_t index = 0;
  if (used_ < Size) {
    index = static_cast<uint8_t>(used_++);
    entries_[index] = Opaque | rgb;
  } else {
    index = Nearest(rgb);
  }
  if (index_.size() < Size + MaxRemembered) index_.emplace(rgb, index);
  return index;
}

uint8_t GifPalette::Nearest(uint32_t rgb) const {
  int best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (int i = 0; i < used_; ++i) {
    const int d = Distance(rgb, entries_[static_cast<size_t>(i)]);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return static_cast<uint8_t>(best);
}

}  // namespace zavik::media
