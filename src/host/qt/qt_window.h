// The window table's handle on a ZavikWin: the HostWindow the logic drives. Sizes and
// positions are in surface pixels: on a zoomed window, the window's own divided by the
// zoom (so that a drag by the title bar follows the pointer and centring stays centred,
// with the host's screen size divided likewise).
#pragma once

#include "host/host.h"
#include "host/qt/zavik_win.h"

namespace zavik {

class QtWindow : public HostWindow {
 public:
  explicit QtWindow(ZavikWin* window);
  // Lets the window go: it is hidden and deleted when control is back in the event loop,
  // since the slot may be freed from inside one of the window's own events.
  ~QtWindow() override;

  Surface& Scr() override { return window_->Scr(); }
  void SetClientSize(int width, int height) override;
  int ClientWidth() const override { return window_->ClientSize().width(); }
  int ClientHeight() const override { return window_->ClientSize().height(); }
  void Show() override;
  void Hide() override { window_->hide(); }
  bool IsVisible() const override { return window_->isVisible(); }
  void Move(int left, int top) override;
  int Left() const override;
  int Top() const override;
  void SetCaption(const std::string& utf8) override;
  std::string Caption() const override { return window_->windowTitle().toStdString(); }

 private:
  ZavikWin* window_;  // owned: deleted later by the destructor
};

}  // namespace zavik
