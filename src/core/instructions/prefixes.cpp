// The prefix bytes. Each is an instruction of its own; PrefixLife = 2 makes what it sets
// apply to exactly the next instruction (the loop's end-of-instruction step counts it down
// while LoopAttention is set).
#include "core/instructions/instructions.h"
#include "core/string_opcodes.h"
#include "core/unsupported.h"

namespace zavik {

namespace {

// The first prefix of an instruction notes where the instruction begins.
void NotePrefixStart(Machine& m) {
  if (m.PrefixLife == 0) m.PrefixStart = m.InstrStart;
}

}  // namespace

uint32_t SegmentOverridePrefix(Cpu& m, uint32_t eip) {
  NotePrefixStart(m);
  m.SegOverride = m.InstrBytes[0];
  m.PrefixLife = 2;
  m.LoopAttention = true;
  return eip;
}

uint32_t OperandSizePrefix(Cpu& m, uint32_t eip) {
  NotePrefixStart(m);
  m.OpSizePrefix = 0x66;
  m.PrefixLife = 2;
  m.LoopAttention = true;
  return eip;
}

uint32_t AddressSizePrefix(Cpu& m, uint32_t eip) {
  NotePrefixStart(m);
  m.AddrSizePrefix = 0x67;
  m.PrefixLife = 2;
  m.LoopAttention = true;
  UnsupportedWithBox(m, "address size error. not support 16bit address.", "16-bit addressing (0x67)");
  return eip;
}

// A repeat prefix takes effect only before a string opcode; it sets ZF for 0xF3 and
// clears it for 0xF2. Before any other byte it is ignored.
uint32_t RepeatPrefix(Cpu& m, uint32_t eip) {
  if (!IsStringOpcode(m.InstrBytes[1])) return eip;
  NotePrefixStart(m);
  m.RepPrefix = m.InstrBytes[0];
  m.EFLAGS &= ~ZF;
  if (m.RepPrefix == 0xF3) m.EFLAGS |= ZF;
  m.PrefixLife = 2;
  m.LoopAttention = true;
  return eip;
}

}  // namespace zavik
