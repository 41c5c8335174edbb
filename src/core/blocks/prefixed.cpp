// The prefix state of the 80386 profile's decoded prefixes, set where something may look at
// it: before the general handler of a prefixed instruction. It runs the prefix bytes
// through their own handlers, one after another as the reference loop runs them, so the
// state is theirs by construction.
#include "core/blocks/i386_prefixed_forms.h"
#include "core/decoder.h"
#include "core/loop_steps.h"

namespace zavik {

namespace {

// Runs the prefix bytes [from, to) through their handlers, with the bookkeeping a handler
// reads (InstrStart, EIP, InstrBytes) set for each, and between two of them the step the
// end-of-instruction step takes (PrefixLife 2 to 1). The first meets no prefix in force,
// so it notes PrefixStart; the last leaves PrefixLife 2 and LoopAttention raised.
void RunPrefixBytes(Cpu& m, uint32_t from, uint32_t to) {
  for (uint32_t at = from; at < to; ++at) {
    if (at != from) m.PrefixLife -= 1;
    m.InstrStart = at;
    FetchBytes(m, at);
    m.EIP = at + 1;
    Execute(m, DispatchFor(*m.tables, PrefixActive(m)), at + 1);
  }
}

}  // namespace

namespace blocks386 {

uint32_t PrefixByte(Cpu& m, const DecodedOp& op) {
  m.PrefixStart = op.disp;
  return Continue(m, op);
}

}  // namespace blocks386

uint32_t EnterPrefixed(Cpu& m, uint32_t eip) {
  const uint32_t at = m.InstrStart;
  RunPrefixBytes(m, m.PrefixStart, at);
  // The end-of-instruction step after the last prefix byte: the prefixes apply to this
  // instruction, and the step after it ends them.
  m.PrefixLife -= 1;
  m.LoopAttention = true;
  m.InstrStart = at;
  FetchBytes(m, at);
  m.EIP = eip;
  return Execute(m, m.tables->prefixed, eip);
}

}  // namespace zavik
