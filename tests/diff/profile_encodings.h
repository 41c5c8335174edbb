// The encodings of the 80386 profile's integer instruction set that its differential test
// runs on both CPUs: every form at 8, 16 and 32 bits, with the prefixes in any order.
#pragma once

#include <vector>

#include "encodings.h"

namespace zavik::diff {

const std::vector<Encoding>& ProfileEncodings();

}  // namespace zavik::diff
