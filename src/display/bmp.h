// Reading Windows bitmap files (the font bitmap): uncompressed or bit-field pixels of 1,
// 4, 8, 16, 24 or 32 bits, bottom-up or top-down.
#pragma once

#include <string>
#include <string_view>

#include "display/surface.h"

namespace zavik {

// Copies the picture of the bitmap file at `path` into the top-left corner of `into`
// (what lies outside `into` is left out). False, with `into` unchanged, for a file that
// cannot be read or is no bitmap of these kinds.
bool ReadBmpInto(const std::string& path, Surface& into);
// The same for a bitmap file's bytes.
bool DecodeBmpInto(std::string_view file, Surface& into);

}  // namespace zavik
