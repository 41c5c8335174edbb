// UTF-8 to and from code points, for texts that cross between the host and CP932.
#pragma once

#include <string>
#include <string_view>

namespace zavik {

// Malformed sequences become U+FFFD, one for each byte that starts no valid sequence.
std::u32string Utf8ToUtf32(std::string_view text);
// Code points beyond U+10FFFF and surrogates become U+FFFD.
std::string Utf32ToUtf8(std::u32string_view text);
void AppendUtf8(std::string& out, char32_t c);

}  // namespace zavik
