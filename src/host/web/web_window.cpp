/*
 * Holds a window's geometry, caption and surface, and passes changes to the page under the
 * window's slot number. Showing, hiding, moving and resizing send the whole geometry; pixels
 * travel only through Paint, which converts the surface into a buffer kept between paints.
 */
#include "host/web/web_window.h"

#include <utility>

#include "host/web/web_bridge.h"

namespace zavik {

void SurfaceToRgba(const Surface& s, std::vector<uint8_t>& rgba) {
  const std::span<const uint32_t> pixels = s.Pixels();
  rgba.resize(pixels.size() * 4);
  uint8_t* out = rgba.data();
  // The shifts fix the byte order whatever the machine's: 0xFF112233 becomes 11 22 33 FF. The
  // stored alpha is ignored and the canvas gets opaque pixels.
  for (const uint32_t p : pixels) {
    *out++ = static_cast<uint8_t>(p >> 16);
    *out++ = static_cast<uint8_t>(p >> 8);
    *out++ = static_cast<uint8_t>(p);
    *out++ = 0xFF;
  }
}

WebWindow::WebWindow(int slot, std::function<void(WebWindow*)> gone) : slot_(slot), gone_(std::move(gone)) {
  // The page is painted at the end of each frame (and before a dialog opens), not at
  // each refresh the guest asks for.
  web::WindowCreated(slot_);
}

WebWindow::~WebWindow() {
  web::WindowGone(slot_);
  if (gone_) gone_(this);
}

void WebWindow::SetClientSize(int width, int height) {
  width_ = width;
  height_ = height;
  TellGeometry();
}

void WebWindow::Show() {
  visible_ = true;
  TellGeometry();
  Paint(true);
}

void WebWindow::Hide() {
  visible_ = false;
  TellGeometry();
}

void WebWindow::Move(int left, int top) {
  left_ = left;
  top_ = top;
  TellGeometry();
}

void WebWindow::SetCaption(const std::string& utf8) {
  caption_ = utf8;
  web::WindowCaption(slot_, caption_);
}

void WebWindow::TellGeometry() const { web::WindowGeometry(slot_, visible_, left_, top_, width_, height_); }

void WebWindow::Paint(bool always) {
  const bool sameSize = paintedWidth_ == surface_.Width() && paintedHeight_ == surface_.Height();
  // Skipping needs both the same size and the same change count as the last paint; the painted
  // size starts at 0 x 0, so a first paint of a non-empty surface goes through.
  if (!always && sameSize && paintedChanges_ == surface_.Changes()) return;
  paintedChanges_ = surface_.Changes();
  paintedWidth_ = surface_.Width();
  paintedHeight_ = surface_.Height();
  SurfaceToRgba(surface_, rgba_);
  web::WindowPaint(slot_, rgba_.data(), paintedWidth_, paintedHeight_);
}

}  // namespace zavik
