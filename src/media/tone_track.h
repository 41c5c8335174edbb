// The tone as a video's sound: what the player loops, tick by tick. The tone file of a
// frequency holds one loop of a square wave (services/tones.h); the player plays it in a
// loop from its start when a tone starts, and stops it for silence. Here the tone is read
// from the services' state after each tick: while a tone loops, the tick's 20 ms go on
// through its loop from where the tick before left it; a new frequency starts its loop
// from the beginning. A change and its undoing within one tick are not heard, and a tone
// set again to the frequency it has goes on where it was (the desktop starts it again).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zavik::media {

class ToneTrack {
 public:
  // The tone that sounds after a tick, for `out.size()` samples at 64000 a second:
  // `looping` and `frequency` as the services' ToneLooping and LastTone stand then. A
  // closed or reopened track (LastTone 0 or below) while the loop plays on leaves the
  // loop playing, as the player does.
  void Next(bool looping, int32_t frequency, std::span<int16_t> out);

 private:
  int32_t playing_ = -1;  // the frequency whose loop plays; -1: silence
  std::vector<int16_t> loop_;
  size_t at_ = 0;  // the next sample of the loop
};

}  // namespace zavik::media
