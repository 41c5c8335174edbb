#include "core/profile.h"

namespace zavik {

const char* ProfileName(Profile p) { return p == Profile::I386 ? "i386" : "legacy"; }

std::optional<Profile> ProfileNamed(const std::string& name) {
  if (name == "legacy") return Profile::Legacy;
  if (name == "i386") return Profile::I386;
  return std::nullopt;
}

namespace {

uint32_t Le32(const uint8_t* b) {
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

}  // namespace

// Three fixed bytes (one chance in 2^24 for arbitrary bytes) and a version byte: any other
// bytes at offset 12 leave the image legacy, as every image was before the marker. The
// magic with an unknown version is refused rather than run by the wrong rules.
ImageProfile ReadImageProfile(std::span<const uint8_t> head, uint64_t fileSize) {
  ImageProfile out;
  if (head.size() < MarkerOffset + 4) return out;
  const uint8_t* marker = head.data() + MarkerOffset;
  if (marker[0] != MarkerMagic[0] || marker[1] != MarkerMagic[1] || marker[2] != MarkerMagic[2]) return out;
  out.version = marker[3];
  if (out.version != MarkerVersion1) {
    out.kind = ImageProfile::Kind::UnknownVersion;
    out.problem = "profile marker version " + std::to_string(out.version) + " is not known to this player";
    return out;
  }
  out.kind = ImageProfile::Kind::BadDescriptor;
  if (head.size() < DescriptorEnd || fileSize < DescriptorEnd) {
    out.problem = "the profile descriptor is missing";
    return out;
  }
  out.dataBase = Le32(head.data() + DescriptorOffset);
  if (out.dataBase % PageSize != 0) {
    out.problem = "the data base " + std::to_string(out.dataBase) + " is not page aligned";
    return out;
  }
  if (out.dataBase < DescriptorEnd) {
    out.problem = "the data base " + std::to_string(out.dataBase) + " lies inside the header";
    return out;
  }
  out.kind = ImageProfile::Kind::I386;
  return out;
}

}  // namespace zavik
