// Random programs that run as many-instruction blocks: straight runs of the hot
// instructions, forward branches into the middle of later runs, counted loops whose block
// jumps back to its own start, calls of subroutines, and flag readers right after the
// operations whose flags the 80386 profile only notes. Every instruction comes from an
// encoding table (encodings.cpp or profile_encodings.cpp), so its flag rule is known.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cases.h"
#include "cpu_state.h"
#include "encodings.h"

namespace zavik::diff {

// The layout of a program's machine. EBP points at the data the memory operands reach
// ([EBP + 0 .. 0x47C]); the counters of memory-counted loops sit just below it; the stack
// is far above. The code starts at CodeBase and fits one page.
inline constexpr uint32_t DataBase = 0x1000;
inline constexpr uint32_t StackTop = 0x3000;
inline constexpr uint32_t ProgramLimit = CodePage - 0x100;

// How a program is put together: which kinds of items its main part is made of.
enum class Shape { StraightRuns, ForwardBranches, CountedLoops, CallsAndReturns, FlagReaders, Mixed };
const char* ShapeName(Shape s);

// One instruction of a program: where it is and which encoding it was made from.
struct ProgramInstr {
  uint32_t at = 0;
  size_t offset = 0;  // in Program::code
  size_t length = 0;
  const Encoding* encoding = nullptr;
  size_t opcodeAt = 0, modrmAt = 0, immAt = 0;  // inside the instruction
};

struct Program {
  std::vector<uint8_t> code;  // at CodeBase
  std::vector<ProgramInstr> instrs;
  CpuState start;
  uint32_t end = 0;        // the address of the closing jump to itself
  uint32_t uncertain = 0;  // flags the processor may leave undefined at the end (not compared)

  // The instruction at `at`, or nullptr.
  const ProgramInstr* At(uint32_t at) const;
  // The instruction as a case of its encoding with the state `s` before it (for its flag rule).
  Case AsCase(const ProgramInstr& i, const CpuState& s) const;
  // One line per instruction: address, bytes, encoding.
  std::string Listing() const;
};

// Makes programs from one encoding table. `legacy`: the player's own rule set (no flag the
// processor leaves undefined needs care, as the departures are replayed instruction by
// instruction); otherwise the 80386 profile's, where a flag reader must only see defined flags.
class ProgramMaker {
 public:
  ProgramMaker(const std::vector<Encoding>& table, bool legacy);
  Program Make(Shape shape, uint64_t seed, uint8_t* data) const;

 private:
  struct Context;
  class Build;
  std::vector<const Encoding*> hot_;       // the hot instructions, 8 and 32 bits
  std::vector<const Encoding*> hotWords_;  // their forms under 0x66
  std::vector<const Encoding*> cold_;      // the other instructions of the table
  std::vector<const Encoding*> writers_;  // the operations the 80386 profile notes lazily
  std::vector<const Encoding*> readers_;  // ADC, SBB, RCL/RCR, CMC, LAHF
  std::vector<const Encoding*> setccs_;
  std::vector<const Encoding*> keepers_;  // moves that leave the flags alone
  std::vector<const Encoding*> jccs_;
  std::vector<const Encoding*> pushes_, pops_;
  const std::vector<Encoding>& table_;
  bool legacy_;
  friend class Build;
};

}  // namespace zavik::diff
