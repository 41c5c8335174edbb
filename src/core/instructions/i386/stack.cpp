// The 80386 profile's stack instructions: words under 0x66, else doublewords, every push
// behind the stack guard (Push, i386.h).
#include "core/instructions/i386/i386.h"

namespace zavik::i386 {

namespace {

// The segment register of a push or pop: ES, CS, SS, DS by bits 3-4 of a one-byte opcode;
// FS or GS by bit 3 of the second byte after 0x0F.
int SegmentOf(const Machine& m) {
  if (m.InstrBytes[0] == 0x0F) return (m.InstrBytes[1] & 8) ? GS : FS;
  return m.InstrBytes[0] >> 3;
}

// POPF changes the flags a program may change: CF, PF, AF, ZF, SF, TF, IF, DF, OF, IOPL
// and NT; bit 1 stays set.
constexpr uint32_t PoppedFlags = 0x7FD5;

}  // namespace

// PUSH ESP stores the ESP of before the push.
uint32_t PushRegister(Cpu& m, uint32_t eip) {
  WithStackWidth(m, [&]<int W>() { Push<W>(m, ReadRegister<W>(m, m.InstrBytes[0] & 7)); });
  return eip;
}

// POP ESP leaves ESP equal to the value read.
uint32_t PopRegister(Cpu& m, uint32_t eip) {
  WithStackWidth(m, [&]<int W>() {
    const uint32_t v = Pop<W>(m);
    WriteRegister<W>(m, m.InstrBytes[0] & 7, v);
  });
  return eip;
}

// 0x68 the operand's width, 0x6A an imm8 sign-extended to it.
uint32_t PushImmediate(Cpu& m, uint32_t eip) {
  return WithStackWidth(m, [&]<int W>() {
    const bool byteImmediate = m.InstrBytes[0] == 0x6A;
    const uint32_t v = byteImmediate ? SignExtend<ByteWidth>(InstrByte(m, 1)) & Mask<W> : Immediate<W>(m, 1);
    const uint32_t next = LeaveAt(m, eip + (byteImmediate ? 1 : W));
    Push<W>(m, v);
    return next;
  });
}

// The destination's address is formed after the pop, so an ESP-based one sees the ESP of
// after it, as on the processor.
uint32_t PopRm(Cpu& m, uint32_t eip) {
  const OperandRef first = DecodeModRM(m, 1, WideFlag);
  const uint32_t next = LeaveAt(m, eip + first.Length);
  if (first.Reg != 0) return InvalidOpcode(m, next);
  WithStackWidth(m, [&]<int W>() {
    const uint32_t v = Pop<W>(m);
    WriteRm<W>(m, DecodeModRM(m, 1, WideFlag), v);
  });
  return next;
}

// A selector pushes as the operand's width (zero-extended).
uint32_t PushSegment(Cpu& m, uint32_t eip) {
  const int seg = SegmentOf(m);
  WithStackWidth(m, [&]<int W>() { Push<W>(m, static_cast<uint32_t>(m.SegRegs[seg]) & 0xFFFF); });
  return eip;
}

uint32_t PopSegment(Cpu& m, uint32_t eip) {
  const int seg = SegmentOf(m);
  WithStackWidth(m, [&]<int W>() { m.SegRegs[seg] = static_cast<int32_t>(Pop<W>(m) & 0xFFFF); });
  return eip;
}

// The guard looks at all eight first, so PUSHA writes all of them or nothing.
uint32_t PushAll(Cpu& m, uint32_t eip) {
  WithStackWidth(m, [&]<int W>() {
    if (Reg32(m, ESP) - 8 * W < m.StackLimit) StackOverflow(m);
    const uint32_t esp = ReadRegister<W>(m, ESP);
    for (int r = EAX; r <= EDI; ++r) Push<W>(m, r == ESP ? esp : ReadRegister<W>(m, r));
  });
  return eip;
}

// The ESP slot is popped and discarded.
uint32_t PopAll(Cpu& m, uint32_t eip) {
  WithStackWidth(m, [&]<int W>() {
    for (int r = EDI; r >= EAX; --r) {
      const uint32_t v = Pop<W>(m);
      if (r != ESP) WriteRegister<W>(m, r, v);
    }
  });
  return eip;
}

uint32_t PushFlags(Cpu& m, uint32_t eip) {
  WithStackWidth(m, [&]<int W>() { Push<W>(m, m.EFLAGS & Mask<W>); });
  return eip;
}

uint32_t PopFlags(Cpu& m, uint32_t eip) {
  WithStackWidth(m, [&]<int W>() {
    const uint32_t changed = PoppedFlags & Mask<W>;
    SetFlags(m, changed, Pop<W>(m) & changed);
  });
  return eip;
}

// ENTER imm16, imm8: pushes EBP, copies the outer frames' pointers for a nesting level
// above 0 (cut to 5 bits), points EBP at the new frame and reserves imm16 bytes below it.
// The guard looks at all its pushes first (the reserved bytes are not written by it).
uint32_t EnterFrame(Cpu& m, uint32_t eip) {
  const uint32_t size = InstrWord(m, 1);
  const uint32_t level = InstrByte(m, 3) & 0x1F;
  const uint32_t next = LeaveAt(m, eip + 3);
  WithStackWidth(m, [&]<int W>() {
    // What it pushes: EBP, and for a level above 0 level - 1 outer pointers and the frame.
    const uint32_t pushed = W * (level > 0 ? level + 1 : 1);
    if (Reg32(m, ESP) - pushed < m.StackLimit) StackOverflow(m);
    Push<W>(m, ReadRegister<W>(m, EBP));
    const uint32_t frame = ReadRegister<W>(m, ESP);
    if (level > 0) {
      uint32_t ebp = Reg32(m, EBP);
      for (uint32_t i = 1; i < level; ++i) {
        ebp -= W;
        Push<W>(m, ReadMemory<W>(m, m.SegRegs[SS], ebp));
      }
      Push<W>(m, frame);
    }
    WriteRegister<W>(m, EBP, frame);
    SetReg32(m, ESP, Reg32(m, ESP) - size);
  });
  return next;
}

uint32_t LeaveFrame(Cpu& m, uint32_t eip) {
  m.Regs[ESP] = m.Regs[EBP];
  WithStackWidth(m, [&]<int W>() { WriteRegister<W>(m, EBP, Pop<W>(m)); });
  return eip;
}

}  // namespace zavik::i386
