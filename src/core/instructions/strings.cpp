// String instructions: one element per execution; the index registers step by the element
// size, downwards when DF is set. The execution loop does the repetition under 0xF2/0xF3.
// The source is DS:ESI (a segment override replaces DS), the destination always ES:EDI.
#include "core/alu.h"
#include "core/instructions/instructions.h"
#include "core/unsupported.h"

namespace zavik {

namespace {

// A repeat prefix with ECX = 0 on arrival: the instruction does nothing.
bool SkippedByRepeat(Machine& m) {
  if (m.RepPrefix == 0 || m.Regs[ECX] != 0) return false;
  m.RepSkipped = true;
  return true;
}

// 1 for the byte forms (even opcodes); 4, or 2 under 0x66, for the others.
int ElementSize(const Machine& m) {
  if (!(m.InstrBytes[0] & 1)) return ByteWidth;
  return m.OpSizePrefix ? WordWidth : DwordWidth;
}

void Step(Machine& m, int r, int size) {
  const uint32_t delta = (m.EFLAGS & DF) ? 0u - static_cast<uint32_t>(size) : static_cast<uint32_t>(size);
  SetReg32(m, r, Reg32(m, r) + delta);
}

int32_t SourceSelector(const Machine& m) { return m.SegRegs[SegmentIndex(m, DS)]; }

int32_t At(const Machine& m, int r) { return m.Regs[r]; }

}  // namespace

uint32_t Movs(Cpu& m, uint32_t eip) {
  const int size = ElementSize(m);
  if (size == WordWidth) Unsupported(m, "MOVSW");
  if (SkippedByRepeat(m)) return eip;
  const int32_t es = m.SegRegs[ES];
  if (size == ByteWidth) {
    GuestWriteByte(m, es, At(m, EDI), GuestReadByte(m, SourceSelector(m), At(m, ESI)));
  } else {
    GuestWriteDword(m, es, At(m, EDI), GuestReadDword(m, SourceSelector(m), At(m, ESI)));
  }
  Step(m, ESI, size);
  Step(m, EDI, size);
  return eip;
}

// Both elements are read before either index register moves. The word form compares the
// low 16 bits of the two doublewords, with size code 2.
uint32_t Cmps(Cpu& m, uint32_t eip) {
  const int size = ElementSize(m);
  if (SkippedByRepeat(m)) return eip;
  const int32_t src = SourceSelector(m);
  const int32_t es = m.SegRegs[ES];
  if (size == ByteWidth) {
    AluSub(m, GuestReadByte(m, src, At(m, ESI)), GuestReadByte(m, es, At(m, EDI)), 0);
  } else {
    const uint32_t keep = size == WordWidth ? 0xFFFF : 0xFFFFFFFFu;
    const uint32_t a = GuestReadDword(m, src, At(m, ESI)) & keep;
    const uint32_t b = GuestReadDword(m, es, At(m, EDI)) & keep;
    AluSub(m, a, b, size == WordWidth ? 2 : 1);
  }
  Step(m, ESI, size);
  Step(m, EDI, size);
  return eip;
}

uint32_t Stos(Cpu& m, uint32_t eip) {
  const int size = ElementSize(m);
  if (SkippedByRepeat(m)) return eip;
  WriteMemory(m, m.SegRegs[ES], Reg32(m, EDI), size, Reg32(m, EAX));
  Step(m, EDI, size);
  return eip;
}

// LODS reads through DS; a segment override is not supported.
uint32_t Lods(Cpu& m, uint32_t eip) {
  const int size = ElementSize(m);
  if (m.SegOverride) Unsupported(m, "LODS with a segment override");
  if (SkippedByRepeat(m)) return eip;
  WriteRegister(m, EAX, size, ReadMemory(m, m.SegRegs[DS], Reg32(m, ESI), size));
  Step(m, ESI, size);
  return eip;
}

uint32_t Scas(Cpu& m, uint32_t eip) {
  const int size = ElementSize(m);
  if (size == WordWidth) Unsupported(m, "SCASW");
  if (SkippedByRepeat(m)) return eip;
  const int32_t es = m.SegRegs[ES];
  if (size == ByteWidth) {
    AluSub(m, Reg32(m, EAX) & 0xFF, GuestReadByte(m, es, At(m, EDI)), 0);
  } else {
    AluSub(m, Reg32(m, EAX), GuestReadDword(m, es, At(m, EDI)), 1);
  }
  Step(m, EDI, size);
  return eip;
}

}  // namespace zavik
