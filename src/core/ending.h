// How the program ends. The endings unwind as exceptions to the host's event entry
// (Player::Enter), which tells the host; nothing of the player runs afterwards. They live
// at the bottom of the layers, since even an instruction may end the program at once.
#pragma once

#include <string>

namespace zavik {

struct Player;
enum class BoxIcon;  // host/host.h

// Ending at once: no clean-up, temporary files stay.
struct ImmediateEnd {
  std::string reason;
};
// The orderly shutdown has run.
struct OrderlyEnd {};
// A reset asked for during a yield: unwinds the running tick, then the reload runs.
struct ResetRequest {};

[[noreturn]] inline void EndAtOnce(Player& /*p*/, const std::string& reason) { throw ImmediateEnd{reason}; }
// Shows the box `text` (OK) that tells the user of the end, with the reason as its
// details where the desktop shows them, then ends at once with that reason.
[[noreturn]] void EndAtOnceWithBox(Player& p, const std::string& text, BoxIcon icon, const std::string& reason);

}  // namespace zavik
