// A window that only keeps what it is told: the windows of zavik-run and of the tests
// (HeadlessHost), and the form of a window in a state being read, before the state is
// known to be whole and put onto the desktop's windows.
#pragma once

#include <string>

#include "display/surface.h"
#include "host/host.h"

namespace zavik {

class HeldWindow final : public HostWindow {
 public:
  Surface& Scr() override { return surface_; }
  void SetClientSize(int width, int height) override {
    width_ = width;
    height_ = height;
  }
  int ClientWidth() const override { return width_; }
  int ClientHeight() const override { return height_; }
  void Show() override { visible_ = true; }
  void Hide() override { visible_ = false; }
  bool IsVisible() const override { return visible_; }
  void Move(int left, int top) override {
    left_ = left;
    top_ = top;
  }
  int Left() const override { return left_; }
  int Top() const override { return top_; }
  void SetCaption(const std::string& utf8) override { caption_ = utf8; }
  std::string Caption() const override { return caption_; }

 private:
  Surface surface_{1, 1};
  int width_ = 1, height_ = 1, left_ = 0, top_ = 0;
  bool visible_ = false;
  std::string caption_;
};

}  // namespace zavik
