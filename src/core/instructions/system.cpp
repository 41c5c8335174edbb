// Port I/O (through the bus), the flag instructions, the breakpoint, HLT, and the stops
// for compressed images and undefined opcodes.
#include "core/cpu.h"
#include "core/hex.h"
#include "core/instructions/instructions.h"

namespace zavik {

namespace {

// The operand width of IN and OUT: the byte forms 0xEC and 0xEE, else a word under the
// operand-size prefix, else a doubleword.
int PortWidth(const Cpu& m, uint8_t byteForm) {
  if (m.InstrBytes[0] == byteForm) return 1;
  return m.OpSizePrefix ? 2 : 4;
}

uint32_t Port(const Cpu& m) { return Reg32(m, EDX) & 0xFFFF; }

}  // namespace

uint32_t PortIn(Cpu& m, uint32_t eip) {
  const int width = PortWidth(m, 0xEC);
  const uint32_t value = m.bus->PortIn(m, Port(m), width);
  if (width == 4) {
    SetReg32(m, EAX, value);
  } else {
    WriteRegister(m, EAX, width == 1 ? ByteWidth : WordWidth, value);
  }
  return eip;
}

uint32_t PortOut(Cpu& m, uint32_t eip) {
  const int width = PortWidth(m, 0xEE);
  const uint32_t mask = width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
  m.bus->PortOut(m, Port(m), width, Reg32(m, EAX) & mask);
  return eip;
}

// 0xF8 CLC, 0xF9 STC, 0xFA CLI, 0xFB STI, 0xFC CLD, 0xFD STD: the opcode pair selects the
// flag, bit 0 whether it is set.
uint32_t FlagInstruction(Cpu& m, uint32_t eip) {
  const uint8_t opcode = m.InstrBytes[0];
  static constexpr uint32_t Flags[3] = {CF, IF, DF};
  const uint32_t flag = Flags[(opcode - 0xF8) >> 1];
  if (opcode & 1) {
    m.EFLAGS |= flag;
  } else {
    m.EFLAGS &= ~flag;
  }
  return eip;
}

// INT3: the machine pauses in step mode; nothing is pushed and EIP is past the 0xCC, so
// resuming continues after it.
uint32_t Breakpoint(Cpu& m, uint32_t eip) {
  m.Trace("DEBUG Opration.");
  m.RequestStop(StopCause::Int3);
  return eip;
}

uint32_t Halt(Cpu&, uint32_t eip) { return eip; }

// 0xFE /7 and 0xFF /7 mark a compressed image run without being restored. The loop is
// left at once, without the end-of-instruction step.
uint32_t CompressedImageStop(Cpu& m, uint32_t eip) {
  m.bus->Notice(m, "圧縮実行ファイルには対応していません。");
  m.Trace("Opcode Error: " + HexBytes(m.InstrBytes.data(), 10) + " OpCode");
  m.RequestStop(StopCause::Pause);
  m.LeaveLoopNow = m.LoopAttention = true;
  return eip;
}

// The machine pauses; EIP is past the opcode byte (both bytes for 0x0F), so resuming
// continues there.
uint32_t UndefinedOpcode(Cpu& m, uint32_t eip) {
  m.Trace("PANIC : " + HexBytes(m.InstrBytes.data(), 6) + " OpCode");
  m.RequestStop(StopCause::Pause);
  return eip;
}

}  // namespace zavik
