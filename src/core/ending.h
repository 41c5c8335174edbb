// How the program ends. The endings unwind as exceptions to the host's event entry
// (Player::Enter), which tells the host; nothing of the player runs afterwards. They live
// at the bottom of the layers, since even an instruction may end the program at once.
#pragma once

#include <string>

namespace zavik {

// Ending at once: no clean-up, temporary files stay.
struct ImmediateEnd {
  std::string reason;
};
// The orderly shutdown has run.
struct OrderlyEnd {};
// A reset asked for during a yield: unwinds the running tick, then the reload runs.
struct ResetRequest {};

[[noreturn]] inline void EndAtOnce(const std::string& reason) { throw ImmediateEnd{reason}; }

}  // namespace zavik
