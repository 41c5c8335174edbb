/*
 * Loads a saved state into the player, from the bytes in the request or else from its file, and
 * writes the outcome back into the same request.
 */
#include "session/load_input.h"

#include "console/system.h"
#include "core/cpu.h"
#include "session/input.h"
#include "session/snapshot.h"

namespace zavik {

void LoadStateInput(System& p, StateLoad& load) {
  // The early returns below rely on this, so an earlier success does not stay standing.
  load.loaded = false;
  load.notes.clear();
  if (p.Busy()) {
    load.error = "the player is busy";
    return;
  }
  std::vector<uint8_t> read;
  const std::vector<uint8_t>* bytes = &load.bytes;
  if (load.bytes.empty()) {
    if (!ReadStateFile(load.path, MaxStateFileLength(p.cpu.DataMemory.size), read, load.error)) return;
    bytes = &read;
  }
  HostClock clock;
  LoadNotes notes;
  if (!LoadState(p, bytes->data(), bytes->size(), clock, notes, load.error)) return;
  load.loaded = true;
  load.error.clear();
  load.timeOfDay = clock.timeOfDay;
  load.notes = std::move(notes.notes);
}

}  // namespace zavik
