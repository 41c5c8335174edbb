// The x87 registers as text, for the views of the state: the raw 80 bits in hexadecimal,
// the value in decimal, the tag's name.
#pragma once

#include <string>

#include "core/fpu/fpu_state.h"

namespace zavik::fpu {

// "4000C90FDAA22168C235": the sign and exponent word, then the 64-bit mantissa.
std::string RawHex(const Float80& v);
// The value, to 21 significant digits ("3.14159265358979323851", "-inf", "nan", "0");
// the unsupported encodings (pseudo-NaNs, unnormals) read "unsupported".
std::string ValueText(const Float80& v);
// "valid", "zero", "special" or "empty".
const char* TagName(Tag t);

}  // namespace zavik::fpu
