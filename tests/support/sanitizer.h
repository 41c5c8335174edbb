// Whether the test program is built under AddressSanitizer. The sanitizer build runs the
// largest tables of cases on an even sample: it looks for memory and undefined-behaviour
// faults on the same paths, while the plain build runs every case.
#pragma once

namespace zavik::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool UnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool UnderSanitizer = true;
#else
inline constexpr bool UnderSanitizer = false;
#endif
#else
inline constexpr bool UnderSanitizer = false;
#endif

// One case of every `stride` in the sanitizer build, all of them otherwise.
inline constexpr int SampleStride(int stride) { return UnderSanitizer ? stride : 1; }

}  // namespace zavik::test
