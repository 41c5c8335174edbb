// Ending the program at once for an instruction encoding the machine does not support.
#pragma once

#include <string>

namespace zavik {

struct Player;

// Ends at once with a reason naming the instruction (its bytes, the prefixes in force and
// its address) and what about it is unsupported.
[[noreturn]] void Unsupported(Player& p, const std::string& what);
// Shows a message box with `text` first.
[[noreturn]] void UnsupportedWithBox(Player& p, const std::string& text, const std::string& what);

}  // namespace zavik
