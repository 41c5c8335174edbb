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

uint32_t Movs(Player& p, uint32_t eip) {
  Machine& m = p.m;
  const int size = ElementSize(m);
  if (size == WordWidth) Unsupported(p, "MOVSW");
  if (SkippedByRepeat(m)) return eip;
  const int32_t es = m.SegRegs[ES];
  if (size == ByteWidth) {
    GuestWriteByte(p, es, At(m, EDI), GuestReadByte(p, SourceSelector(m), At(m, ESI)));
  } else {
    GuestWriteDword(p, es, At(m, EDI), GuestReadDword(p, SourceSelector(m), At(m, ESI)));
  }
  Step(m, ESI, size);
  Step(m, EDI, size);
  return eip;
}

// Both elements are read before either index register moves. The word form compares the
// low 16 bits of the two doublewords, with size code 2.
uint32_t Cmps(Player& p, uint32_t eip) {
  Machine& m = p.m;
  const int size = ElementSize(m);
  if (SkippedByRepeat(m)) return eip;
  const int32_t src = SourceSelector(m);
  const int32_t es = m.SegRegs[ES];
  if (size == ByteWidth) {
    AluSub(p, GuestReadByte(p, src, At(m, ESI)), GuestReadByte(p, es, At(m, EDI)), 0);
  } else {
    const uint32_t keep = size == WordWidth ? 0xFFFF : 0xFFFFFFFFu;
    const uint32_t a = GuestReadDword(p, src, At(m, ESI)) & keep;
    const uint32_t b = GuestReadDword(p, es, At(m, EDI)) & keep;
    AluSub(p, a, b, size == WordWidth ? 2 : 1);
  }
  Step(m, ESI, size);
  Step(m, EDI, size);
  return eip;
}

uint32_t Stos(Player& p, uint32_t eip) {
  Machine& m = p.m;
  const int size = ElementSize(m);
  if (SkippedByRepeat(m)) return eip;
  WriteMemory(p, m.SegRegs[ES], Reg32(m, EDI), size, Reg32(m, EAX));
  Step(m, EDI, size);
  return eip;
}

// LODS reads through DS; a segment override is not supported.
uint32_t Lods(Player& p, uint32_t eip) {
  Machine& m = p.m;
  const int size = ElementSize(m);
  if (m.SegOverride) Unsupported(p, "LODS with a segment override");
  if (SkippedByRepeat(m)) return eip;
  WriteRegister(m, EAX, size, ReadMemory(p, m.SegRegs[DS], Reg32(m, ESI), size));
  Step(m, ESI, size);
  return eip;
}

uint32_t Scas(Player& p, uint32_t eip) {
  Machine& m = p.m;
  const int size = ElementSize(m);
  if (size == WordWidth) Unsupported(p, "SCASW");
  if (SkippedByRepeat(m)) return eip;
  const int32_t es = m.SegRegs[ES];
  if (size == ByteWidth) {
    AluSub(p, Reg32(m, EAX) & 0xFF, GuestReadByte(p, es, At(m, EDI)), 0);
  } else {
    AluSub(p, Reg32(m, EAX), GuestReadDword(p, es, At(m, EDI)), 1);
  }
  Step(m, EDI, size);
  return eip;
}

}  // namespace zavik
