// Fuzz target: zavik-run's command line and events files.
//
// Input: arguments separated by NUL bytes. The argument after "--events" is the text of
// the events file rather than its name, and is parsed as one. Parsing opens no file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/state.h"
#include "host/headless/runner_events.h"
#include "host/headless/runner_options.h"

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

// What the parsed events promise the run: ticks and coordinates in range.
void CheckEvents(const std::vector<zavik::ScriptEvent>& events) {
  for (const zavik::ScriptEvent& e : events) {
    if (e.tick < 0 || e.tick > zavik::MaxEventTick) std::abort();
    if (e.slot < -1 || e.slot >= zavik::WindowSlots) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> args = Split(data, size);
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i - 1] != "--events") continue;
    const auto events = zavik::ParseEvents(args[i]);
    if (events) CheckEvents(*events);
    else if (events.Error().empty()) std::abort();  // a refusal always says why
  }
  const auto options = zavik::ParseOptions(args);
  if (!options && options.Error().empty()) std::abort();
  return 0;
}
