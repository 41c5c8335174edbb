// Tones: the tone-file writer and the sound service.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zavik {

struct System;

// The bytes of the tone file for frequency f >= 0 (header and samples).
std::vector<uint8_t> ToneFileBytes(System& p, int32_t frequency);
// The samples of that file (64000 a second, signed 16 bits, one channel): one loop of
// what the player plays for the frequency; none for a negative one.
std::vector<int16_t> ToneSamples(int32_t frequency);
inline constexpr int ToneSampleRate = 64000;
// Deletes the tone file and, for a frequency of 0 or more, writes it anew.
void WriteToneFile(System& p, int32_t frequency);

}  // namespace zavik
