// The 80386 profile's string instructions: MOVS, CMPS, STOS, LODS and SCAS at 8, 16 and 32
// bits. The source is DS:ESI (a segment override replaces DS), the destination ES:EDI; the
// index registers step by the element size, downwards when DF is set.
//
// A repeat prefix repeats the instruction while ECX is not 0, counting ECX down; CMPS and
// SCAS also end on ZF clear (REPE, 0xF3) or set (REPNE, 0xF2). The repetitions run inside
// the handler, a slice at a time: an instruction with more to do restarts at its first
// prefix byte, so the tick's budget, a breakpoint or a pause can come between two slices.
#include "core/instructions/i386/i386.h"

namespace zavik::i386 {

namespace {

// Repetitions in one run of the handler.
constexpr uint32_t Slice = 4096;

enum class Kind { Movs, Cmps, Stos, Lods, Scas };

Kind KindOf(uint8_t opcode) {
  switch (opcode & 0xFE) {
    case 0xA4: return Kind::Movs;
    case 0xA6: return Kind::Cmps;
    case 0xAA: return Kind::Stos;
    case 0xAC: return Kind::Lods;
    default: return Kind::Scas;
  }
}

template <int W>
void Step(Machine& m, int r) {
  const uint32_t delta = (m.EFLAGS & DF) ? 0u - uint32_t{W} : uint32_t{W};
  SetReg32(m, r, Reg32(m, r) + delta);
}

// One element.
template <int W>
void Element(Cpu& m, Kind kind) {
  const int32_t source = m.SegRegs[SegmentIndex(m, DS)];
  const int32_t es = m.SegRegs[ES];
  switch (kind) {
    case Kind::Movs:
      WriteMemory<W>(m, es, Reg32(m, EDI), ReadMemory<W>(m, source, Reg32(m, ESI)));
      Step<W>(m, ESI);
      Step<W>(m, EDI);
      break;
    case Kind::Cmps: {
      const uint32_t a = ReadMemory<W>(m, source, Reg32(m, ESI));
      const uint32_t b = ReadMemory<W>(m, es, Reg32(m, EDI));
      Alu<W>(m, 7, a, b);
      Step<W>(m, ESI);
      Step<W>(m, EDI);
      break;
    }
    case Kind::Stos:
      WriteMemory<W>(m, es, Reg32(m, EDI), ReadRegister<W>(m, EAX));
      Step<W>(m, EDI);
      break;
    case Kind::Lods:
      WriteRegister<W>(m, EAX, ReadMemory<W>(m, source, Reg32(m, ESI)));
      Step<W>(m, ESI);
      break;
    case Kind::Scas:
      Alu<W>(m, 7, ReadRegister<W>(m, EAX), ReadMemory<W>(m, es, Reg32(m, EDI)));
      Step<W>(m, EDI);
      break;
  }
}

template <int W>
uint32_t Run(Cpu& m, uint32_t eip, Kind kind) {
  if (m.RepPrefix == 0) {
    Element<W>(m, kind);
    return eip;
  }
  // The loop's end-of-instruction step leaves ECX to the handler.
  m.RepSkipped = true;
  const bool compares = kind == Kind::Cmps || kind == Kind::Scas;
  const bool whileEqual = m.RepPrefix == 0xF3;
  for (uint32_t n = 0; n < Slice; ++n) {
    if (Reg32(m, ECX) == 0) return eip;
    Element<W>(m, kind);
    SetReg32(m, ECX, Reg32(m, ECX) - 1);
    if (compares && ((m.EFLAGS & ZF) != 0) != whileEqual) return eip;
    if (!m.run.running) break;  // a fault or a watched write stopped the run
  }
  if (Reg32(m, ECX) == 0) return eip;
  return LeaveAt(m, m.PrefixStart);
}

}  // namespace

uint32_t StringInstruction(Cpu& m, uint32_t eip) {
  const uint8_t opcode = m.InstrBytes[0];
  const Kind kind = KindOf(opcode);
  const int width = (opcode & 1) ? WideWidth(m) : ByteWidth;
  return WithWidth(width, [&]<int W>() { return Run<W>(m, eip, kind); });
}

}  // namespace zavik::i386
