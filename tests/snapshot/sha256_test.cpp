// SHA-256 against the standard test vectors, whole and fed in uneven pieces.
#include <gtest/gtest.h>
#include <ostream>

#include "session/snapshot_sha256.h"

namespace zavik {
namespace {

// One input and its expected digest in lower-case hex. The name becomes part of the test's name,
// so it must be unique and hold only letters, digits and underscores.
struct Vector {
  std::string name;
  std::string input;
  std::string digest;
};

// The runs of 'x' sit at the edges of SHA-256's padding, which adds one byte and an 8-byte length
// to a block of 64: 55 + 1 + 8 = 64 just fits, 56 spills into a second block, and 64 leaves the
// padding a block of its own.
std::vector<Vector> Vectors() {
  return {
      {"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"TwoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"FourBlocks",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {"MillionA", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {"PaddingFitsOneBlock", std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
      {"PaddingNeedsABlock", std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
      {"OneWholeBlock", std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
  };
}

// Printed by its name (the test's name and listing show no bytes).
void PrintTo(const Vector& v, std::ostream* out) { *out << v.name; }

class Sha256Vectors : public ::testing::TestWithParam<Vector> {};

TEST_P(Sha256Vectors, Whole) { EXPECT_EQ(DigestHex(Sha256Of(GetParam().input)), GetParam().digest); }

TEST_P(Sha256Vectors, InUnevenPieces) {
  const std::string& in = GetParam().input;
  Sha256 sha;
  size_t at = 0;
  // Pieces run 1, 4, 13, 40, 24, 73 and so on, between 1 and 97 bytes, so they end at varying
  // places within the 64-byte blocks. The empty input gets no Update at all, only Finish.
  for (size_t piece = 1; at < in.size(); piece = piece * 3 % 97 + 1) {
    const size_t n = std::min(piece, in.size() - at);
    sha.Update(std::string_view(in).substr(at, n));
    at += n;
  }
  EXPECT_EQ(DigestHex(sha.Finish()), GetParam().digest);
}

INSTANTIATE_TEST_SUITE_P(Standard, Sha256Vectors, ::testing::ValuesIn(Vectors()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zavik
