// An application window in the page: a canvas that shows the window's surface, placed on
// the page's desktop where the player moves it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/surface.h"
#include "host/host.h"

namespace zavik {

class WebWindow final : public HostWindow {
 public:
  // `gone` is told when the window is deleted (the host forgets it).
  WebWindow(int slot, std::function<void(WebWindow*)> gone);
  ~WebWindow() override;
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  Surface& Scr() override { return surface_; }
  void SetClientSize(int width, int height) override;
  int ClientWidth() const override { return width_; }
  int ClientHeight() const override { return height_; }
  void Show() override;
  void Hide() override;
  bool IsVisible() const override { return visible_; }
  void Move(int left, int top) override;
  int Left() const override { return left_; }
  int Top() const override { return top_; }
  void SetCaption(const std::string& utf8) override;
  std::string Caption() const override { return caption_; }

  int Slot() const { return slot_; }
  // Hands the page the surface's pixels when they changed since the last paint (or always).
  void Paint(bool always = false);

 private:
  void TellGeometry() const;

  int slot_;
  std::function<void(WebWindow*)> gone_;
  Surface surface_{1, 1};
  int width_ = 1, height_ = 1, left_ = 0, top_ = 0;
  bool visible_ = false;
  std::string caption_;
  uint64_t paintedChanges_ = ~uint64_t{0};
  int paintedWidth_ = 0, paintedHeight_ = 0;
  std::vector<uint8_t> rgba_;  // the pixels as the canvas takes them
};

// The surface's stored pixels (0xFFRRGGBB words) as RGBA bytes.
void SurfaceToRgba(const Surface& s, std::vector<uint8_t>& rgba);

}  // namespace zavik
