// The 80386 profile's prefixes inside decoded blocks. A prefix byte stays an instruction
// of its own (counted and traced), but its decoded form only notes where the instruction
// begins (PrefixStart) and goes on: the instruction after it is decoded knowing its
// prefixes (a word width, a segment for its memory operand), so its fast path leaves the
// machine as the prefix handlers and the end-of-instruction step would once it is done,
// with no prefix state left over.
//
// The prefix state itself is set only where something may look at it: the general handler
// of a prefixed instruction (EnterPrefixed) first runs the prefix bytes through their own
// handlers, as the reference loop runs them, so that the handler meets the state the
// reference loop gives it (the prefixes, PrefixLife 1, LoopAttention raised so that the
// end-of-instruction step ends the prefixes and the block ends there). A prefix and its
// instruction are always in one block, and a block runs whole or not at all (a budget
// that ends inside it, or a stop asked for before it, goes to the reference loop), so no
// run stops between them inside a block.
#pragma once

#include "core/blocks/i386_forms.h"

namespace zavik::blocks386 {

// The decoded form of a prefix byte; disp is the first prefix byte of the instruction.
uint32_t PrefixByte(Cpu& m, const DecodedOp& op);

}  // namespace zavik::blocks386

namespace zavik {

// The general handler of an instruction after prefixes that were decoded as PrefixByte:
// RunGeneral has put the instruction's bookkeeping in place; this runs its prefixes
// (PrefixStart up to InstrStart) through their handlers and then the instruction through
// the tables' prefixed dispatch.
uint32_t EnterPrefixed(Cpu& m, uint32_t eip);

}  // namespace zavik

namespace zavik::blocks386 {

// The word operations under 0x66 compute their flags at once with the profile's rule; the
// noted flags of an earlier form are replaced (all six are written), but ADC and SBB read
// CF from them first.
template <int Op>
ZAVIK_HOT uint32_t OperateWord(Cpu& m, uint32_t d, uint32_t s) {
  if constexpr (Op == 2 || Op == 3) {
    Materialize(m);
  } else {
    m.blockCache.pending.kind = PendingKind::None;
  }
  return Alu<WordWidth>(m, Op, d, s);
}

// 66 0x01-0x39 (odd, bit 1 clear): r/m16 <- r/m16 op r16 (CMP writes nothing).
template <int Op, EaKind K>
uint32_t WordAluToRm(Cpu& m, const DecodedOp& op) {
  if constexpr (Op == 7) {
    const uint8_t* at = ReadPlace<WordWidth, K>(m, op);
    if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
    OperateWord<Op>(m, Load<WordWidth>(at), ReadRegister<WordWidth>(m, op.reg));
  } else {
    uint8_t* at = WritePlace<WordWidth, K>(m, op);
    if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
    const uint32_t reg = ReadRegister<WordWidth>(m, op.reg);
    Store<WordWidth>(at, OperateWord<Op>(m, Load<WordWidth>(at), reg));
  }
  return Continue(m, op);
}

// 66 0x03-0x3B (odd, bit 1 set): r16 <- r16 op r/m16.
template <int Op, EaKind K>
uint32_t WordAluToReg(Cpu& m, const DecodedOp& op) {
  const uint8_t* at = ReadPlace<WordWidth, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  const uint32_t r = OperateWord<Op>(m, ReadRegister<WordWidth>(m, op.reg), Load<WordWidth>(at));
  if constexpr (Op != 7) WriteRegister<WordWidth>(m, op.reg, r);
  return Continue(m, op);
}

// 66 0x81/0x83 and 66 with the accumulator forms: r/m16 <- r/m16 op imm16.
template <int Op, EaKind K>
uint32_t WordAluImm(Cpu& m, const DecodedOp& op) {
  if constexpr (Op == 7) {
    const uint8_t* at = ReadPlace<WordWidth, K>(m, op);
    if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
    OperateWord<Op>(m, Load<WordWidth>(at), op.imm);
  } else {
    uint8_t* at = WritePlace<WordWidth, K>(m, op);
    if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
    Store<WordWidth>(at, OperateWord<Op>(m, Load<WordWidth>(at), op.imm));
  }
  return Continue(m, op);
}

// 66 0x85: the flags of r/m16 AND r16.
template <EaKind K>
uint32_t WordTestReg(Cpu& m, const DecodedOp& op) {
  const uint8_t* at = ReadPlace<WordWidth, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  m.blockCache.pending.kind = PendingKind::None;
  Logic<WordWidth>(m, Load<WordWidth>(at) & ReadRegister<WordWidth>(m, op.reg));
  return Continue(m, op);
}

// 66 0xA9 and 66 0xF7 /0: the flags of r/m16 AND imm16.
template <EaKind K>
uint32_t WordTestImm(Cpu& m, const DecodedOp& op) {
  const uint8_t* at = ReadPlace<WordWidth, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  m.blockCache.pending.kind = PendingKind::None;
  Logic<WordWidth>(m, Load<WordWidth>(at) & op.imm);
  return Continue(m, op);
}

// 66 0xC1/0xD1/0xD3: a word shift or rotate of r/m16, its flags computed at once by the
// profile's rules (the noted outcomes are for bytes and doublewords).
template <int Op, bool ByCl, EaKind K>
uint32_t WordShiftRm(Cpu& m, const DecodedOp& op) {
  const uint32_t count = (ByCl ? Reg32(m, ECX) : op.imm) & 0x1F;
  if (count == 0) return Continue(m, op);
  uint8_t* at = WritePlace<WordWidth, K>(m, op);
  if (at == nullptr) [[unlikely]] return RunGeneral(m, op);
  Materialize(m);
  const uint32_t d = Load<WordWidth>(at);
  Store<WordWidth>(at, Op < 4 ? Rotate<WordWidth>(m, Op, d, count) : Shift<WordWidth>(m, Op, d, count));
  return Continue(m, op);
}

}  // namespace zavik::blocks386
