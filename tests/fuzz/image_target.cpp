// Fuzz target: a whole image, loaded from a file and run for a few ticks.
#include <cstdint>

#include "fuzz_kit.h"

namespace {

constexpr int Ticks = 12;
// Images asking for more data memory than this are legal but only slow the search down
// (memory is zeroed on load); they are not kept.
constexpr uint32_t MostDataBytes = 16u << 20;

uint32_t Le32(const uint8_t* b) {
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

bool AsksForHugeMemory(const uint8_t* data, size_t size) {
  if (size < 24) return false;
  const uint32_t dataSize = Le32(data + 16) + Le32(data + 20);
  return dataSize > MostDataBytes && dataSize <= (1u << 30);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zavik::fuzz;
  if (AsksForHugeMemory(data, size)) return -1;
  const std::string image = FreshFile("app.bin", {reinterpret_cast<const char*>(data), size});
  FuzzHost host;
  zavik::Player p(host, ProgramPath(), image);
  host.Timed("the start", [&] { p.Start(); });
  for (int i = 0; i < Ticks && !p.Ended(); ++i) Tick(p, host);
  Finish(p);
  return 0;
}
