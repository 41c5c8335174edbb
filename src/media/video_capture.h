// A run recorded as a video, for zavik-run's --video and the desktop's File > Record
// video…: after each tick, the picture of the lowest open window slot (the window that
// scripted events go to, and zavik-run's window<slot>.png of it) and the tone. Other
// windows are not in the video. The player's zoom does not matter: the video has its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "media/tone_track.h"
#include "media/video_recorder.h"

namespace zavik {

struct System;
class Surface;

class VideoCapture {
 public:
  explicit VideoCapture(const System& p) : p_(p) {}

  // Starts recording into `path` at `zoom` (1 to 4); "" or what is wrong.
  std::string Start(const std::string& path, int zoom);
  bool Recording() const { return recorder_.IsOpen(); }
  // After each tick; "" or what went wrong (the recording then stops).
  std::string AfterTick();
  // Finishes the file; "" or what went wrong.
  std::string Stop();
  int64_t Ticks() const { return recorder_.Ticks(); }

 private:
  const System& p_;
  VideoRecorder recorder_;
  media::ToneTrack tone_;
  std::array<int16_t, VideoRecorder::TickSamples> samples_{};
};

// The surface of the lowest open window slot; nullptr when no window is open.
const Surface* LowestOpenWindow(const System& p);

}  // namespace zavik
