// Save states: a whole run in a file of our own, and back.
//
// The file: the magic "ZAVIKST\x1A", a version (u32), flags (u32), the SHA-256 of the image
// the state belongs to, the length of the payload before and after compression (u64 each),
// the payload compressed with zlib, and a CRC-32 of everything before it. All numbers are
// little-endian. The payload is a row of sections, each a four-letter tag and a length
// (session/snapshot_layout.cpp), holding the components' fields through their
// Serialize(Archive&); docs/state-format.md lists them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "session/snapshot_state.h"

namespace zavik {

class Archive;
struct System;

inline constexpr uint32_t StateVersion = 1;

struct SaveOptions {
  bool withLog = true;
  // Reads each module's host file for its length and digest (to tell the user later when
  // it has changed). Off for the in-memory states of rewind.
  bool checkModuleFiles = true;
  int compression = 6;  // zlib level
};

// Writes a running player's state (the payload, docs/state-format.md) into a writing
// archive: the byte form for a state file, the field form for a report. Call between host
// events (not during a tick); the player stays as it was.
void WriteState(Archive& ar, const System& p, const HostClock& clock, const SaveOptions& options);
// The state as file bytes.
std::vector<uint8_t> SaveState(const System& p, const HostClock& clock, const SaveOptions& options = {});

// Decodes and checks file bytes against the image of `p` into `out`, a fresh state: its
// digest, its data size (which bounds the payload before it is inflated) and its folder
// (the only place the state's module files may be); nothing of `p` changes. False with
// `error` set when the bytes are not a state of this image (`out` is then of no use).
bool DecodeState(const System& p, const uint8_t* bytes, size_t length, PlayerState& out, std::string& error);

// What loading found besides the state itself: the module files that have gone or changed.
struct LoadNotes {
  std::vector<std::string> notes;
};
// Puts a checked state into the player: every piece of it, the windows drawn anew, a
// sounding tone started again, module files looked at by name. The state is used up. Call
// between host events.
LoadNotes ApplyState(System& p, PlayerState& state);

// Decode, check, apply. Changes nothing on failure. `clock` receives the state's host clock.
bool LoadState(System& p, const uint8_t* bytes, size_t length, HostClock& clock, LoadNotes& notes,
               std::string& error);

// The longest state file of an image with `dataSize` bytes of data memory (its payload
// bounded by the memory, the texts, the windows and the log a state can hold); without a
// size, the longest of any image.
uint64_t MaxStateFileLength(uint64_t dataSize);
uint64_t MaxStateFileLength();

// Files: written whole to a temporary name beside the target, then renamed over it.
bool WriteStateFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
// Reads a regular file of at most `limit` bytes; its size is checked before anything is
// read or allocated. Without a limit, the longest state file of any image.
bool ReadStateFile(const std::string& path, uint64_t limit, std::vector<uint8_t>& bytes, std::string& error);
bool ReadStateFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// The length and digest of a module's host file (opened as the module opens it).
ModuleFileShot LookAtModuleFile(uint32_t index, const ModuleEntry& entry);

// SHA-256 of the image loaded in `p` (its code array).
Digest ImageDigest(const System& p);

}  // namespace zavik
