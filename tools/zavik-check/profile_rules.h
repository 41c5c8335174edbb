// The rules of a profile image (the SDK's marker at byte 12): the whole 80386 integer
// instruction set runs, so of what the legacy rules refuse only the opcodes the 80386
// does not have remain.
#pragma once

#include <cstdint>
#include <span>

#include "core/disasm.h"

namespace zavik::check {

// True when the image's header carries the profile marker "ZvP" 1 at byte 12.
bool HasProfileMarker(std::span<const uint8_t> code);

// True when the 80386 refuses the instruction too (an opcode it does not have, or bytes
// past the end of the code).
bool Refused80386(const Disassembly& d);

}  // namespace zavik::check
