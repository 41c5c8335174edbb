// Fuzz target: the decoding of a state file (DecodeState) against the hello example: the
// header, the declared sizes, the zlib payload and its sections, without putting the state
// into a player (the `state` target does the whole load). The player is made once and
// only read: DecodeState changes nothing of it.
//
// The first byte says what the rest is:
//   0  a state file, used as it is;
//   1  a state file whose image digest and check sum are set right, so that mutations of
//      the declared sizes and of the compressed payload get past the header checks;
//   2  a declared payload length (u32) and then a zlib stream, put into a right file: the
//      stream and the length it must come to, mutated apart;
//   3  a length change (i8) and then an uncompressed payload, compressed into a right file
//      that declares the payload's length plus the change.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_kit.h"
#include "session/snapshot.h"

namespace {

constexpr size_t HeaderLength = 64;  // magic, version, flags, digest, two lengths
constexpr size_t DigestAt = 16;
constexpr size_t RawLengthAt = 48;
constexpr size_t PackedLengthAt = 56;

void PutLe(std::vector<uint8_t>& out, size_t at, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Sets the digest of the image and the check sum of a file's bytes.
void Repair(std::vector<uint8_t>& file, const zavik::Digest& image) {
  if (file.size() < HeaderLength + 4) return;
  std::memcpy(file.data() + DigestAt, image.data(), image.size());
  const size_t body = file.size() - 4;
  PutLe(file, body, crc32(crc32(0L, Z_NULL, 0), file.data(), static_cast<uInt>(body)), 4);
}

// A right file around a zlib stream that declares `rawLength`.
std::vector<uint8_t> Wrap(uint64_t rawLength, std::string_view packed, const zavik::Digest& image) {
  std::vector<uint8_t> file(HeaderLength + packed.size() + 4, 0);
  std::memcpy(file.data(), "ZAVIKST\x1A", 8);
  PutLe(file, 8, zavik::StateVersion, 4);
  PutLe(file, 12, 1, 4);  // with the log
  PutLe(file, RawLengthAt, rawLength, 8);
  PutLe(file, PackedLengthAt, packed.size(), 8);
  std::memcpy(file.data() + HeaderLength, packed.data(), packed.size());
  Repair(file, image);
  return file;
}

std::string Compress(std::string_view raw) {
  uLongf packedLength = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedLength, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedLength, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 1);
  packed.resize(packedLength);
  return packed;
}

// The hello example after two ticks, made at the first input.
struct Example {
  Example() : p(host, zavik::fuzz::ProgramPath(), zavik::fuzz::BuildFile("examples/hello.bin")) {
    host.Timed("the start", [&] { p.Start(); });
    for (int i = 0; i < 2 && !p.Ended(); ++i) zavik::fuzz::Tick(p, host);
    image = zavik::ImageDigest(p);
  }
  ~Example() { zavik::fuzz::Finish(p); }
  zavik::fuzz::FuzzHost host;
  zavik::Player p;
  zavik::Digest image{};
};

const Example& TheExample() {
  zavik::fuzz::ScratchFolder();
  static const Example example;
  return example;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return -1;
  const Example& example = TheExample();
  zavik::fuzz::InputReader in(data + 1, size - 1);
  std::vector<uint8_t> file;
  switch (data[0] % 4) {
    case 0:
      file.assign(data + 1, data + size);
      break;
    case 1:
      file.assign(data + 1, data + size);
      Repair(file, example.image);
      break;
    case 2: {
      const uint32_t rawLength = in.U32();
      file = Wrap(rawLength, in.Take(in.Left()), example.image);
      break;
    }
    default: {
      const auto change = static_cast<int8_t>(in.U8());
      const std::string_view raw = in.Take(in.Left());
      file = Wrap(static_cast<uint64_t>(static_cast<int64_t>(raw.size()) + change), Compress(raw), example.image);
      break;
    }
  }
  zavik::PlayerState state;
  std::string error;
  if (!zavik::DecodeState(example.p, file.data(), file.size(), state, error) && error.empty()) {
    std::fprintf(stderr, "fuzz: a refused state without a reason\n");
    std::abort();
  }
  return 0;
}
