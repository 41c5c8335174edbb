// A whole run as plain data: what a state file holds once decoded, and what is taken from a
// player before it is encoded. Loading decodes into a fresh one of these, checks it, and
// only then puts it into the player, so a bad file changes nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/machine.h"
#include "display/state.h"
#include "services/state.h"
#include "session/snapshot_sha256.h"

namespace zavik {

// The host's clock when the state was taken: the time of day it gave, and how long until
// its next clock refresh. A host that loads the state continues from there.
struct HostClock {
  double timeOfDay = 0;     // seconds since midnight, as Host::TimeOfDay gave it
  int32_t untilRefreshMs = 0;
};

struct WindowShot {
  int slot = 0;
  uint32_t hwnd = 0;
  int32_t recordAddress = 0;
  uint32_t flags = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t titleBox = 0;
  uint32_t colours = 0;
  int32_t clientWidth = 0;
  int32_t clientHeight = 0;
  int32_t left = 0;
  int32_t top = 0;
  bool visible = false;
  std::string caption;
  int32_t surfaceWidth = 1;
  int32_t surfaceHeight = 1;
  std::vector<Rgb> pixels;  // rows top to bottom, 0xRRGGBB
};

// What a module's host file was when the state was taken, to tell the user when it has
// gone or changed since.
struct ModuleFileShot {
  int index = 0;
  bool present = false;
  int64_t length = 0;
  Digest digest{};
};

struct PlayerState {
  Digest image{};  // SHA-256 of the image (the code array, which the guest cannot write)
  HostClock clock;

  // The machine without its code array; DataMemory included.
  Machine machine;
  // The services as a whole, but the wave table (a constant, built again when needed).
  Services services;

  std::array<bool, ToggleCount> toggles{};
  std::string caption;
  bool hasLog = false;
  std::vector<LogEntry> logEntries;  // oldest first
  uint64_t logDropped = 0;           // entries that had given way to the log's ceiling

  std::array<Rgb, 16> palette{};
  std::vector<SignalDefEntry> signalDefs;
  uint32_t mouseCodePrefix = 0;
  int32_t lastX = 0;
  int32_t lastY = 0;
  bool dragging = false;
  bool closePressed = false;
  uint32_t nextHandle = 1;
  std::vector<WindowShot> windows;

  bool imageRestored = false;
  std::string imagePath;

  std::vector<ModuleFileShot> moduleFiles;
};

}  // namespace zavik
