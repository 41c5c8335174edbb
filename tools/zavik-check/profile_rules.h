// The rules of a profile image (the SDK's marker at byte 12): the player's 80386 core
// runs the 80386 integer instruction set, so of what the legacy rules refuse only what
// that core refuses remains (its dispatch tables say which).
#pragma once

#include <cstdint>
#include <span>

#include "core/disasm.h"

namespace zavik::check {

// True when the image's header carries the profile marker "ZvP" 1 at byte 12.
bool HasProfileMarker(std::span<const uint8_t> code);

// True when the 80386 core refuses the instruction too (an opcode it has no handler for,
// the address-size prefix, or bytes past the end of the code).
bool Refused80386(const Disassembly& d);

}  // namespace zavik::check
