// Save states: a whole run in a file of our own, and back.
//
// The file: the magic "ZAVIKST\x1A", a version (u32), flags (u32), the SHA-256 of the image
// the state belongs to, the length of the payload before and after compression (u64 each),
// the payload compressed with zlib, and a CRC-32 of everything before it. All numbers are
// little-endian. The payload is a row of sections, each a four-letter tag and a length;
// docs/state-format.md lists them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "session/snapshot_state.h"

namespace zavik {

struct System;

inline constexpr uint32_t StateVersion = 1;

struct SaveOptions {
  bool withLog = true;
  // Reads each module's host file for its length and digest (to tell the user later when
  // it has changed). Off for the in-memory states of rewind.
  bool checkModuleFiles = true;
  int compression = 6;  // zlib level
};

// The run as plain data. Call between host events (not during a tick).
PlayerState CaptureState(const System& p, const HostClock& clock, const SaveOptions& options);
// The state as file bytes.
std::vector<uint8_t> EncodeState(const PlayerState& state, const SaveOptions& options);
// Decodes and checks file bytes against the image of `p` and its data size; nothing of `p`
// changes. False with `error` set when the bytes are not a state of this image.
bool DecodeState(const System& p, const uint8_t* bytes, size_t length, PlayerState& out, std::string& error);

// What loading found besides the state itself: the module files that have gone or changed.
struct LoadNotes {
  std::vector<std::string> notes;
};
// Puts a checked state into the player: every piece of it, the windows drawn anew, a
// sounding tone started again, module files looked at by name. Call between host events.
LoadNotes ApplyState(System& p, const PlayerState& state);

// The whole round: capture and encode; decode, check, apply. LoadState changes nothing on
// failure. `clock` receives the state's host clock.
std::vector<uint8_t> SaveState(const System& p, const HostClock& clock, const SaveOptions& options = {});
bool LoadState(System& p, const uint8_t* bytes, size_t length, HostClock& clock, LoadNotes& notes,
               std::string& error);

// Files: written whole to a temporary name beside the target, then renamed over it.
bool WriteStateFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
// Reads a regular file of at most `limit` bytes.
bool ReadStateFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// The length and digest of a module's host file (opened as the module opens it).
ModuleFileShot LookAtModuleFile(int index, const ModuleEntry& entry);

// SHA-256 of the image loaded in `p` (its code array).
Digest ImageDigest(const System& p);

}  // namespace zavik
