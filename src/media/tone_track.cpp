/*
 * Copies each tick's samples out of a stored loop and keeps the read position between calls, so
 * that consecutive ticks join without a gap.
 */
#include "media/tone_track.h"

#include <algorithm>

#include "services/tones.h"

namespace zavik::media {

void ToneTrack::Next(bool looping, int32_t frequency, std::span<int16_t> out) {
  if (!looping) {
    playing_ = -1;
    loop_.clear();
  } else if (frequency > 0 && frequency != playing_) {
    playing_ = frequency;
    loop_ = ToneSamples(frequency);
    at_ = 0;
  }
  if (loop_.empty()) {
    std::fill(out.begin(), out.end(), int16_t{0});
    return;
  }
  for (int16_t& sample : out) {
    sample = loop_[at_];
    // The wrap can fall inside a tick: from 0, 1280 samples of a 100-sample loop leave at_ at 80.
    if (++at_ == loop_.size()) at_ = 0;
  }
}

}  // namespace zavik::media
