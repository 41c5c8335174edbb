// Walking code as it can run: from a set of start addresses along every jump, branch and
// call, to find the encodings the player does not run before it meets them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/disasm.h"

namespace zavik {

// Every unsupported encoding reached from `starts` in `code`, by address. A path ends at
// an unsupported encoding, a return, an indirect jump or the end of the code.
std::vector<Disassembly> UnsupportedReachable(std::span<const uint8_t> code, const std::vector<uint32_t>& starts,
                                              Profile profile = Profile::Legacy);

}  // namespace zavik
