// The player's bare instruction loop as the CPU under test: a Player on the headless host
// with the memory layout of cpu_state.h and the loader's standard selectors.
#pragma once

#include <memory>
#include <string>

#include "core/profile.h"
#include "cpu_state.h"
#include "host/headless/headless_host.h"
#include "session/player.h"

namespace zavik::diff {

class PlayerCpu {
 public:
  // The player's loop with the handler tables of `profile`.
  explicit PlayerCpu(Profile profile = Profile::Legacy);

  uint8_t* Data() { return player_->cpu.DataMemory.data(); }
  // Puts the instruction bytes at `at` inside the code window (the rest of it zero).
  void SetCode(const uint8_t* bytes, size_t length, uint32_t at);
  void SetState(const CpuState& s);
  CpuState State() const;
  Player& player() { return *player_; }
  // Loop iterations counted since SetState (InstrCount).
  int32_t Counted() const { return player_->cpu.InstrCount; }

  // Runs the instruction at EIP with its prefixes (each prefix byte is a loop
  // iteration of its own) and, under a repeat prefix, all its repetitions. Returns an
  // empty string, or what went wrong: the player ended, paused, or logged something.
  // With `end`, it also goes on while EIP is still short of it (a prefix the player
  // ignores leaves the rest of the bytes to run as instructions of their own).
  std::string Run(uint32_t end = 0);

 private:
  void Fresh();
  Profile profile_;
  HeadlessHost host_;
  std::unique_ptr<Player> player_;
};

}  // namespace zavik::diff
