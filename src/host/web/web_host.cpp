#include "host/web/web_host.h"

#include <algorithm>
#include <array>

#include "console/system.h"
#include "display/text_codec.h"
#include "host/web/web_bridge.h"
#include "session/input.h"

namespace zavik {

namespace {

constexpr int LastInputKind = static_cast<int>(InputKind::CloseConsole);
// The page's word for a character typed (its code point): the host hands the player its
// CP932 code as a key press, or nothing when CP932 has no such character.
constexpr int TypedCharacter = 100;

}  // namespace

bool WebHost::MessageBox(const std::string& text, BoxIcon icon, BoxButtons buttons) {
  PaintWindows();  // the windows as they are while the box waits
  return web::ShowBox(text, static_cast<int>(icon), buttons == BoxButtons::YesNo);
}

std::optional<std::string> WebHost::ChooseFile(const std::string& title, const std::string& filter, std::string&) {
  PaintWindows();
  std::string path = web::ChooseFile(title, filter);
  if (path.empty()) return std::nullopt;
  return path;
}

ScreenSize WebHost::Screen() { return {web::ScreenWidth(), web::ScreenHeight()}; }

void WebHost::ProcessEvents() { HandQueuedInput(); }

void WebHost::HandQueuedInput() {
  if (!player_) return;
  std::array<double, 6> e{};
  while (!player_->Ended() && web::NextInput(e)) {
    int kind = static_cast<int>(e[0]);
    int code = static_cast<int>(e[2]);
    if (kind == TypedCharacter) {
      const std::optional<uint16_t> cp932 = Cp932CodeOf(static_cast<char32_t>(code));
      if (!cp932) continue;
      kind = static_cast<int>(InputKind::KeyPress);
      code = static_cast<int16_t>(*cp932);
    }
    if (kind < 0 || kind > LastInputKind) continue;
    SendInput(*player_, {.kind = static_cast<InputKind>(kind),
                         .slot = static_cast<int>(e[1]),
                         .code = code,
                         .x = e[3],
                         .y = e[4],
                         .on = e[5] != 0});
  }
}

double WebHost::TimeOfDay() { return virtualTime ? virtualSeconds : web::WallTimeOfDay(); }

void WebHost::PlayLooping(const std::string& path) { web::PlayTone(path); }

void WebHost::StopSound() { web::StopTone(); }

bool WebHost::StartProcess(const std::string& program, const std::vector<std::string>&, std::string& error) {
  error = program + ": a web page cannot start programs";
  return false;
}

int WebHost::OpenDocument(const std::string& path, const std::string&) {
  // The page offers the file to the user; 2 (not found) when it is not there to offer.
  return web::OfferDocument(path) ? 33 : 2;
}

std::unique_ptr<HostWindow> WebHost::CreateWindow(int slot) {
  auto window = std::make_unique<WebWindow>(slot, [this](WebWindow* gone) {
    windows_.erase(std::remove(windows_.begin(), windows_.end(), gone), windows_.end());
  });
  windows_.push_back(window.get());
  return window;
}

void WebHost::SetConsoleVisible(bool visible) {
  consoleVisible_ = visible;
  web::ConsoleShown(visible);
}

void WebHost::ProgramEnded(int status, const std::string& reason) {
  PaintWindows();
  web::ProgramEnded(status, reason);
}

void WebHost::PaintWindows() {
  for (WebWindow* w : windows_) w->Paint();
}

}  // namespace zavik
