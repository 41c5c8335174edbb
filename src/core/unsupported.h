// Ending the program at once for an instruction encoding the machine does not support.
#pragma once

#include <string>

namespace zavik {

struct Cpu;

// Ends at once with a reason naming the instruction (its bytes, the prefixes in force and
// its address) and what about it is unsupported.
[[noreturn]] void Unsupported(Cpu& m, const std::string& what);
// Shows a message box with `text` first.
[[noreturn]] void UnsupportedWithBox(Cpu& m, const std::string& text, const std::string& what);

}  // namespace zavik
