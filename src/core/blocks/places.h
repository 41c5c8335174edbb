// Where the decoded forms of both rule sets find their operands: the memory operand's
// offset by its recipe, the host bytes of a direct read or write of the r/m operand (the
// register, or the data inside the read or write window through a selector that reaches
// it), and of a doubleword on the stack. Each gives nullptr where the handlers take their
// general path, so a form then goes to RunGeneral before it has changed anything.
#pragma once

#include <cstdint>

#include "core/access.h"
#include "core/blocks/decoded.h"
#include "core/cpu.h"
#include "core/hot.h"
#include "core/operand.h"

namespace zavik::blocks {

// The memory operand's offset.
template <EaKind K>
ZAVIK_HOT uint32_t Ea(const Cpu& m, const DecodedOp& op) {
  if constexpr (K == EaKind::Offset) return op.disp;
  if constexpr (K == EaKind::Base) return Reg32(m, op.rm) + op.disp;
  if constexpr (K == EaKind::BaseIndex) return Reg32(m, op.rm) + (Reg32(m, op.index) << op.scale) + op.disp;
  if constexpr (K == EaKind::Index) return (Reg32(m, op.index) << op.scale) + op.disp;
  return 0;
}

// The host bytes of a W-byte read of the r/m operand, or nullptr for the general path.
template <int W, EaKind K>
ZAVIK_HOT const uint8_t* ReadPlace(Cpu& m, const DecodedOp& op) {
  if constexpr (K == EaKind::Register) {
    return RegisterBytes<W>(m, op.rm);
  } else {
    const uint32_t ea = Ea<K>(m, op);
    if (m.SegRegs[op.seg] > 7 && m.DataMemory.DirectReadable(static_cast<int32_t>(ea), W)) [[likely]]
      return BytesAt(m.DataMemory, ea);
    return nullptr;
  }
}

// The host bytes of a W-byte write (or read and write) of the r/m operand, or nullptr.
template <int W, EaKind K>
ZAVIK_HOT uint8_t* WritePlace(Cpu& m, const DecodedOp& op) {
  if constexpr (K == EaKind::Register) {
    return RegisterBytes<W>(m, op.rm);
  } else {
    const uint32_t ea = Ea<K>(m, op);
    if (WritableSelector(m.SegRegs[op.seg]) && m.DataMemory.DirectWritable(static_cast<int32_t>(ea), W)) [[likely]]
      return BytesAt(m.DataMemory, ea);
    return nullptr;
  }
}

// The host bytes of a doubleword pop at `esp`, or nullptr (GuestPop32's direct case).
ZAVIK_HOT const uint8_t* PopPlaceAt(Cpu& m, uint32_t esp) {
  if (m.SegRegs[SS] > 7 && m.DataMemory.DirectReadable(static_cast<int32_t>(esp), 4)) [[likely]]
    return BytesAt(m.DataMemory, esp);
  return nullptr;
}

// A doubleword push into the bytes a push place gave, with ESP not yet moved.
ZAVIK_HOT void PushAt(Cpu& m, uint8_t* at, uint32_t value) {
  SetReg32(m, ESP, Reg32(m, ESP) - 4);
  Store<DwordWidth>(at, value);
}

}  // namespace zavik::blocks
