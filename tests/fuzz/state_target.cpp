// Fuzz target: a save state loaded onto a running example, which then runs a few ticks.
//
// The first byte says what the rest is:
//   0  a state file, used as it is (the header checks, then everything behind them);
//   1  a state file whose image digest and check sum are set right before it is loaded,
//      so that mutations of the compressed payload reach the decompressor and the parser;
//   2  an uncompressed payload, put into a right header with its check sum, so that
//      mutations reach every section and value check.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_kit.h"
#include "session/snapshot.h"

namespace {

constexpr int TicksBefore = 2;
constexpr int TicksAfter = 4;
constexpr size_t HeaderLength = 64;  // magic, version, flags, digest, two lengths
constexpr size_t DigestAt = 16;

void PutLe(std::vector<uint8_t>& out, size_t at, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t Crc(const std::vector<uint8_t>& b, size_t length) {
  return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), b.data(), static_cast<uInt>(length)));
}

// Sets the digest of the running image and the check sum of a file's bytes.
void Repair(std::vector<uint8_t>& file, const zavik::Digest& image) {
  if (file.size() < HeaderLength + 4) return;
  std::memcpy(file.data() + DigestAt, image.data(), image.size());
  PutLe(file, file.size() - 4, Crc(file, file.size() - 4), 4);
}

// A whole file around an uncompressed payload.
std::vector<uint8_t> Wrap(const uint8_t* payload, size_t length, const zavik::Digest& image) {
  uLongf packedLength = compressBound(static_cast<uLong>(length));
  std::vector<uint8_t> packed(packedLength);
  compress2(packed.data(), &packedLength, payload, static_cast<uLong>(length), 1);
  std::vector<uint8_t> file(HeaderLength + packedLength + 4, 0);
  std::memcpy(file.data(), "ZAVIKST\x1A", 8);
  PutLe(file, 8, zavik::StateVersion, 4);
  PutLe(file, 12, 1, 4);  // with the log
  PutLe(file, 48, length, 8);
  PutLe(file, 56, packedLength, 8);
  std::memcpy(file.data() + HeaderLength, packed.data(), packedLength);
  Repair(file, image);
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zavik::fuzz;
  if (size < 1) return -1;
  const uint8_t mode = data[0] % 3;
  ScratchFolder();
  FuzzHost host;
  zavik::Player p(host, ProgramPath(), BuildFile("examples/hello.bin"));
  host.Timed("the start", [&] { p.Start(); });
  for (int i = 0; i < TicksBefore && !p.Ended(); ++i) Tick(p, host);
  if (p.Ended()) return 0;

  const zavik::Digest image = zavik::ImageDigest(p);
  std::vector<uint8_t> file;
  if (mode == 2) {
    file = Wrap(data + 1, size - 1, image);
  } else {
    file.assign(data + 1, data + size);
    if (mode == 1) Repair(file, image);
  }
  zavik::HostClock clock;
  zavik::LoadNotes notes;
  std::string error;
  bool loaded = false;
  host.Timed("the load", [&] { loaded = zavik::LoadState(p, file.data(), file.size(), clock, notes, error); });
  if (loaded) {
    host.virtualSeconds = clock.timeOfDay;
    for (int i = 0; i < TicksAfter && !p.Ended(); ++i) Tick(p, host);
  }
  Finish(p);
  return 0;
}
