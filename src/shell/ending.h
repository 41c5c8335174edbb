// How the program ends. Both endings unwind as exceptions to the host's event entry
// (Player::Enter), which tells the host; nothing of the player runs afterwards.
#pragma once

#include <string>

#include "host/host.h"

namespace zavik {

struct Player;

// Ending at once: no clean-up, temporary files stay.
struct ImmediateEnd {
  std::string reason;
};
// The orderly shutdown has run.
struct OrderlyEnd {};
// A reset asked for during a yield: unwinds the running tick, then the reload runs.
struct ResetRequest {};

[[noreturn]] void EndAtOnce(Player& p, const std::string& reason);
// Shows the box `text` (OK) that tells the user of the end, with the reason as its
// details where the desktop shows them, then ends at once with that reason.
[[noreturn]] void EndAtOnceWithBox(Player& p, const std::string& text, BoxIcon icon, const std::string& reason);
// Unloads the console: the orderly shutdown (stop the tone, delete the temporary files),
// then the end.
[[noreturn]] void UnloadConsole(Player& p);

}  // namespace zavik
