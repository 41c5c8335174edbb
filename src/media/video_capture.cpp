/*
 * Feeds the recorder after each tick: Start resets the tone, then AfterTick turns the system's
 * state into samples in one reused buffer and hands them on with the surface.
 */
#include "media/video_capture.h"

#include "console/system.h"
#include "display/state.h"
#include "services/state.h"

namespace zavik {

const Surface* LowestOpenWindow(const System& p) {
  for (const WindowSlot& w : p.disp.WindowTable)
    if (w.hwnd != 0 && w.form) return &w.form->Scr();
  return nullptr;
}

std::string VideoCapture::Start(const std::string& path, int zoom) {
  tone_ = media::ToneTrack();
  return recorder_.Open(path, zoom);
}

std::string VideoCapture::AfterTick() {
  // Comes first, so that a tick outside a recording is no error and leaves the tone's position
  // alone.
  if (!recorder_.IsOpen()) return "";
  tone_.Next(p_.svc.ToneLooping, p_.svc.LastTone, samples_);
  return recorder_.AddTick(LowestOpenWindow(p_), samples_);
}

std::string VideoCapture::Stop() { return recorder_.IsOpen() ? recorder_.Close() : ""; }

}  // namespace zavik
