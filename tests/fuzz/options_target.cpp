// Fuzz target: zavik-run's command line and events files.
//
// Input: arguments separated by NUL bytes. The argument after "--events" is the text of
// the events file rather than its name: it is written to a file, whose path is given.
// Every '/' is taken out of the other arguments, and the working folder is the scratch
// folder, so that nothing outside it is named.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_kit.h"
#include "host/headless/runner.h"

namespace {

std::vector<std::string> Split(const uint8_t* data, size_t size) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      parts.emplace_back();
    else
      parts.back() += static_cast<char>(data[i]);
  }
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zavik::fuzz;
  static const bool inScratch = ::chdir(ScratchFolder().c_str()) == 0;
  if (!inScratch) std::abort();
  std::vector<std::string> args = Split(data, size);
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0 && args[i - 1] == "--events") {
      args[i] = FreshFile("events.txt", args[i]);
      continue;
    }
    std::erase(args[i], '/');
  }
  std::string error;
  zavik::ParseRunOptions(args, error);
  return 0;
}
