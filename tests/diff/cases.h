// Random cases for one encoding: instruction bytes, registers, flags and memory that both
// CPUs run the same way, and what the player's flag rule sees of them.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "cpu_state.h"
#include "encodings.h"
#include "flag_rules.h"

namespace zavik::diff {

struct Case {
  std::vector<uint8_t> bytes;  // the whole instruction, prefixes included
  size_t opcodeAt = 0;         // first opcode byte
  size_t modrmAt = 0;          // the ModR/M byte (when the encoding has one)
  size_t immAt = 0;            // the immediate (when the encoding has one)
  CpuState in;
};

class Generator {
 public:
  explicit Generator(uint64_t seed) : rng_(seed) {}

  // A doubleword drawn so that edge values (0, 1, the sign bits, all ones) come often.
  uint32_t Value();
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }
  // Fills `data` with random bytes (the background of a run).
  void Fill(uint8_t* data, size_t size);

  // A new case for `e`; `data` holds the background and receives what the case needs.
  // Returns false when the random draw could not meet the constraints (draw again).
  bool Make(const Encoding& e, uint8_t* data, Case& c);

 private:
  uint8_t SegmentOverride(const Encoding& e);
  std::mt19937_64 rng_;
};

// What the player's flag rule sees of a case, read from the state before it runs.
FlagInputs Inputs(const Encoding& e, const Case& c, const uint8_t* data);

// Where Unicorn stops: the end of the instruction for a repeated string instruction, 0
// (one instruction) for all others.
uint32_t UntilAddress(const Encoding& e);

}  // namespace zavik::diff
