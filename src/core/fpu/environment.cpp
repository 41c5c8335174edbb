/*
 * Copies the x87 state between the unit and memory. The environment is seven dwords; the full save
 * puts the eight registers behind it, 10 bytes each, in stack order. SaveState and RestoreState
 * build on the environment functions, and loading recomputes the tags from the register values.
 */
#include "core/fpu/environment.h"

#include "core/fpu/formats.h"
#include "core/fpu/unit.h"
#include "core/operand.h"

namespace zavik::fpu {

namespace {

// The unused upper halves of the environment's words read as ones, as the 387 stores them.
constexpr uint32_t UnusedHigh = 0xFFFF0000u;

// Takes only emptiness from the loaded word; other tags are derived again, so `regs` must already
// hold its final values.
void RetagFromValues(FpuState& s, uint16_t loaded) {
  for (int r = 0; r < 8; ++r) {
    const bool empty = ((loaded >> (2 * r)) & 3) == TagEmpty;
    s.SetTag(r, empty ? TagEmpty : TagFor(s.regs[r]));
  }
}

}  // namespace

uint16_t StoredTags(const FpuState& s) {
  uint16_t tags = 0;
  for (int r = 0; r < 8; ++r) {
    const Tag t = s.TagOf(r) == TagEmpty ? TagEmpty : TagFor(s.regs[r]);
    tags = static_cast<uint16_t>(tags | (unsigned{t} << (2 * r)));
  }
  return tags;
}

void StoreEnvironment(Cpu& m, int32_t selector, uint32_t offset) {
  const FpuState& s = State(m);
  const uint32_t words[7] = {
      UnusedHigh | s.control,
      UnusedHigh | s.status,
      UnusedHigh | StoredTags(s),
      s.instructionOffset,
      s.instructionSelector | (static_cast<uint32_t>(s.opcode & 0x7FF) << 16),
      s.operandOffset,
      UnusedHigh | s.operandSelector,
  };
  for (uint32_t i = 0; i < 7; ++i) WriteMemory<DwordWidth>(m, selector, offset + 4 * i, words[i]);
}

void LoadEnvironment(Cpu& m, int32_t selector, uint32_t offset) {
  FpuState& s = State(m);
  uint32_t words[7];
  for (uint32_t i = 0; i < 7; ++i) words[i] = ReadMemory<DwordWidth>(m, selector, offset + 4 * i);
  // Keeps the bits in 0x1F3F and forces bit 6 to one: a loaded 0 becomes 0x0040, while 0x027F
  // stays as it is.
  s.control = static_cast<uint16_t>((words[0] & 0x1F3F) | 0x0040);
  s.status = static_cast<uint16_t>(words[1]);
  RetagFromValues(s, static_cast<uint16_t>(words[2]));
  s.instructionOffset = words[3];
  s.instructionSelector = static_cast<uint16_t>(words[4]);
  s.opcode = static_cast<uint16_t>((words[4] >> 16) & 0x7FF);
  s.operandOffset = words[5];
  s.operandSelector = static_cast<uint16_t>(words[6]);
  Resummarize(s);
}

void SaveState(Cpu& m, int32_t selector, uint32_t offset) {
  StoreEnvironment(m, selector, offset);
  FpuState& s = State(m);
  // The last register starts at byte 98 and ends at 108, the size of the whole image.
  for (int i = 0; i < 8; ++i) WriteExtended(m, selector, offset + EnvironmentBytes + 10 * static_cast<uint32_t>(i), s.St(i));
  s.Reset();
}

void RestoreState(Cpu& m, int32_t selector, uint32_t offset) {
  FpuState& s = State(m);
  // The registers first, at the TOP the environment brings, then the tags from them.
  const auto top = static_cast<int>((ReadMemory<WordWidth>(m, selector, offset + 4) >> TopShift) & 7);
  // With a TOP of 6, the image's entry 3 goes to physical register 1.
  for (int i = 0; i < 8; ++i)
    s.regs[(top + i) & 7] = ReadExtended(m, selector, offset + EnvironmentBytes + 10 * static_cast<uint32_t>(i));
  LoadEnvironment(m, selector, offset);
}

}  // namespace zavik::fpu
