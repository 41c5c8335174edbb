// Unicorn as the reference processor: data memory mapped from a host buffer at linear 0,
// one page of code at CodeBase, segments flat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "cpu_state.h"

struct uc_struct;

namespace zavik::diff {

class ReferenceCpu {
 public:
  ReferenceCpu();
  ~ReferenceCpu();
  ReferenceCpu(const ReferenceCpu&) = delete;
  ReferenceCpu& operator=(const ReferenceCpu&) = delete;

  uint8_t* Data() { return data_.get(); }
  // Puts the instruction bytes at `at` inside the code window (the rest of it HLT) and
  // drops the translation of the old bytes.
  void SetCode(const uint8_t* bytes, size_t length, uint32_t at);
  // Puts a program of up to a page at CodeBase (the rest of the page HLT).
  void SetProgram(const uint8_t* bytes, size_t length);
  void SetState(const CpuState& s);
  CpuState State() const;

  enum class Outcome { Done, Invalid };
  struct Result {
    Outcome outcome;
    std::string error;
  };
  // Runs the instruction at `begin`: one instruction, or, when `until` is not 0, until
  // EIP reaches `until` (a repeated string instruction, which one count would cut after
  // one iteration). A fetch from unmapped or data memory after a transfer of control ends
  // the run normally; a data access outside the mapped memory makes the case invalid.
  Result Run(uint32_t begin, uint32_t until);
  // Runs from `begin` until EIP reaches `until`, at most `count` instructions.
  Result RunTo(uint32_t begin, uint32_t until, size_t count);

 private:
  uc_struct* uc_ = nullptr;
  struct FreeData {
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t, FreeData> data_;
};

}  // namespace zavik::diff
