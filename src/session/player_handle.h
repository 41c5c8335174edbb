// The composition root seen from a host that needs nothing of it but its System and its
// start: the browser's host builds its Player through this handle, so that the root's own
// header stays with the few programs that use the rest of it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "console/system.h"

namespace zavik {

class Player;

class PlayerHandle {
 public:
  PlayerHandle(Host& host, std::string programPath, std::string commandLine);
  ~PlayerHandle();
  PlayerHandle(const PlayerHandle&) = delete;
  PlayerHandle& operator=(const PlayerHandle&) = delete;

  // The console's Load event (Player::Start).
  void Start();
  // Runs an action as a host event (Player::Enter): endings and resets unwind there.
  void Enter(const std::function<void()>& action);
  System& Sys();

 private:
  std::unique_ptr<Player> player_;
};

}  // namespace zavik
