// SHA-256 (FIPS 180-4), incremental: the digest of an image that a state belongs to, and of
// the data memory and surfaces at the end of a recorded session.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zavik {

using Digest = std::array<uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  void Update(const uint8_t* data, size_t length);
  void Update(std::string_view bytes) {
    Update(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  // The digest of everything given so far; the object must not be updated afterwards.
  Digest Finish();

 private:
  void Block(const uint8_t* block);

  std::array<uint32_t, 8> h_;
  std::array<uint8_t, 64> pending_{};
  size_t pendingLength_ = 0;
  uint64_t totalLength_ = 0;
};

Digest Sha256Of(const uint8_t* data, size_t length);
inline Digest Sha256Of(std::string_view bytes) {
  return Sha256Of(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
// 64 lower-case hexadecimal digits.
std::string DigestHex(const Digest& digest);

}  // namespace zavik
