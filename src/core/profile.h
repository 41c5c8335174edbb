// Image profiles: the rule set an image runs by. A legacy image (no marker) runs by the
// player's own rules; an image built by the SDKs carries the marker below and runs as an
// 80386 (its integer instruction set and flag rules), with the debug output port, the stack
// guard and one flat address space for code and data (docs/profiles.md).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zavik {

enum class Profile : uint8_t { Legacy = 0, I386 = 1 };

// "legacy" or "i386": how states, the JSON state and the About box name it.
const char* ProfileName(Profile p);
// The profile of a name ProfileName gives, or nothing.
std::optional<Profile> ProfileNamed(const std::string& name);

// The marker: header bytes 12..15 are 'Z' 'v' 'P' and a version. Version 1 has a
// descriptor after the 24-byte header: offset 24, u32 little-endian, the flat address at
// which the data image starts (dataBase); the entry code follows at offset 28.
inline constexpr uint8_t MarkerMagic[3] = {0x5A, 0x76, 0x50};
inline constexpr uint8_t MarkerVersion1 = 1;
inline constexpr uint32_t MarkerOffset = 12;
inline constexpr uint32_t DescriptorOffset = 24;
inline constexpr uint32_t DescriptorEnd = 28;
inline constexpr uint32_t PageSize = 4096;

// What the header says about the profile.
struct ImageProfile {
  enum class Kind {
    Legacy,          // no marker: a legacy image
    I386,            // marker version 1 with a sound descriptor
    UnknownVersion,  // the magic with a version this player does not know
    BadDescriptor,   // version 1, but the descriptor is missing or does not fit
  };
  Kind kind = Kind::Legacy;
  uint8_t version = 0;
  uint32_t dataBase = 0;
  std::string problem;  // for UnknownVersion and BadDescriptor: what is wrong
};

// Reads the marker from the image's first bytes (at least the 24-byte header, the
// descriptor when the file has it). `fileSize` is the whole image's length.
ImageProfile ReadImageProfile(std::span<const uint8_t> head, uint64_t fileSize);

}  // namespace zavik
