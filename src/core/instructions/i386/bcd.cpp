// The 80386 profile's decimal adjustments: DAA, DAS, AAA, AAS, AAM and AAD. Where the manual
// leaves a flag undefined, DAA and DAS clear OF, AAA and AAS leave SF, ZF, PF and OF as
// they were, and AAM and AAD clear CF, AF and OF (what the reference processor does).
#include "core/hex.h"
#include "core/instructions/i386/i386.h"

namespace zavik::i386 {

namespace {

uint32_t Al(const Machine& m) { return Reg32(m, EAX) & 0xFF; }
uint32_t Ah(const Machine& m) { return (Reg32(m, EAX) >> 8) & 0xFF; }

}  // namespace

// 0x27 DAA, 0x2F DAS: AL adjusted after a packed decimal addition or subtraction.
uint32_t DecimalAdjust(Cpu& m, uint32_t eip) {
  const bool subtract = m.InstrBytes[0] == 0x2F;
  const uint32_t before = Al(m);
  const bool cf = m.EFLAGS & CF;
  uint32_t al = before;
  uint32_t flags = 0;
  if ((al & 0x0F) > 9 || (m.EFLAGS & AF)) {
    flags |= AF;
    if (subtract && (al < 6 || cf)) flags |= CF;
    al = (subtract ? al - 6 : al + 6) & 0xFF;
  }
  if (before > 0x99 || cf) {
    al = (subtract ? al - 0x60 : al + 0x60) & 0xFF;
    flags |= CF;
  }
  WriteRegister<ByteWidth>(m, EAX, al);
  SetFlags(m, SixFlags, flags | ResultFlags<ByteWidth>(al));
  return eip;
}

// 0x37 AAA, 0x3F AAS: AL to an unpacked decimal digit after an addition or subtraction,
// the carry into (or borrow from) AH.
uint32_t AsciiAdjust(Cpu& m, uint32_t eip) {
  const bool subtract = m.InstrBytes[0] == 0x3F;
  uint32_t al = Al(m);
  uint32_t ah = Ah(m);
  if ((al & 0x0F) > 9 || (m.EFLAGS & AF)) {
    // AX moves by 0x106 (or back by it): AH takes the carry out of AL too.
    const uint32_t carry = subtract ? (al < 6 ? 1 : 0) : (al > 0xF9 ? 1 : 0);
    ah = (subtract ? ah - 1 - carry : ah + 1 + carry) & 0xFF;
    al = (subtract ? al - 6 : al + 6) & 0x0F;
    m.EFLAGS |= CF | AF;
  } else {
    al &= 0x0F;
    m.EFLAGS &= ~(CF | AF);
  }
  WriteRegister<WordWidth>(m, EAX, (ah << 8) | al);
  return eip;
}

// 0xD4 ib AAM: AH <- AL / ib, AL <- AL % ib (ib 0 is the divide error); 0xD5 ib AAD:
// AL <- AH * ib + AL, AH <- 0.
uint32_t AsciiMultiplyDivide(Cpu& m, uint32_t eip) {
  const uint32_t base = InstrByte(m, 1);
  const uint32_t next = LeaveAt(m, eip + 1);
  uint32_t al = 0, ah = 0;
  if (m.InstrBytes[0] == 0xD4) {
    if (base == 0) {
      const uint32_t at = InstructionAddress(m);
      m.Trace("Divide error at " + Hex(at, 8));
      m.RequestStop(StopCause::Fault);
      return LeaveAt(m, at);
    }
    ah = Al(m) / base;
    al = Al(m) % base;
  } else {
    al = (Ah(m) * base + Al(m)) & 0xFF;
  }
  WriteRegister<WordWidth>(m, EAX, (ah << 8) | al);
  SetFlags(m, SixFlags, ResultFlags<ByteWidth>(al));
  return next;
}

}  // namespace zavik::i386
