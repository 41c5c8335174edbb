// What a state holds, and where it is in a run: a running player's components, or the fresh
// ones a state file is read into. Loading reads into a fresh PlayerState, checks it whole,
// and only then puts it into the player, so a bad file changes nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "console/console.h"
#include "core/machine.h"
#include "display/state.h"
#include "services/state.h"
#include "session/snapshot_sha256.h"
#include "shell/state.h"

namespace zavik {

class Archive;

// The host's clock when the state was taken: the time of day it gave, and how long until
// its next clock refresh. A host that loads the state continues from there.
struct HostClock {
  double timeOfDay = 0;     // seconds since midnight, as Host::TimeOfDay gave it
  int32_t untilRefreshMs = 0;

  void Serialize(Archive& ar);
};

// What a module's host file was when the state was taken, to tell the user when it has
// gone or changed since.
struct ModuleFileShot {
  uint32_t index = 0;  // of the module handle
  bool present = false;
  int64_t length = 0;
  Digest digest{};

  void Serialize(Archive& ar);
};

// The pieces of a run that a state holds, wherever they are.
struct StateParts {
  Machine& machine;  // its DataMemory with it
  Console& console;
  bool withLog;      // the console's log with it
  Services& services;
  Display& display;  // the windows with it (every slot with a handle and a form)
  Shell& shell;
  HostClock& clock;
  std::vector<ModuleFileShot>& moduleFiles;
};

// The state's payload: its sections in order, and in each the components' fields through
// their Serialize. Writing writes the parts; reading reads into them, and gives every
// window it reads a HeldWindow form. docs/state-format.md lists the sections.
void SerializeState(Archive& ar, const StateParts& parts);

// A state read from a file.
struct PlayerState {
  Digest image{};  // SHA-256 of the image (the code array, which the guest cannot write)
  HostClock clock;
  Machine machine;  // without its code array
  Console console;
  bool hasLog = false;
  Services services;
  Display display;
  Shell shell;
  std::vector<ModuleFileShot> moduleFiles;

  StateParts Parts() { return {machine, console, hasLog, services, display, shell, clock, moduleFiles}; }
};

}  // namespace zavik
