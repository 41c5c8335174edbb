// Port I/O (no devices: input reads all ones, output goes nowhere, both can be logged),
// the flag instructions, the breakpoint, HLT, and the stops for compressed images and
// undefined opcodes.
#include "console/format.h"
#include "core/instructions/instructions.h"
#include "player.h"

namespace zavik {

namespace {

// " at 000012AB [ips:00001234]": where the port access happened.
std::string PortLogSuffix(const Machine& m) {
  return " at " + Hex(m.InstrStart, 8) + " [ips:" + DecPadded(m.InstrCount, 8) + "]";
}

std::string PortText(const Machine& m) { return Hex(Reg32(m, EDX) & 0xFFFF, 4); }

}  // namespace

uint32_t PortIn(Player& p, uint32_t eip) {
  Machine& m = p.m;
  const char* text;
  if (m.InstrBytes[0] == 0xEC) {
    WriteRegister(m, EAX, ByteWidth, 0xFF);
    text = "AL=(0x";
  } else if (m.OpSizePrefix) {
    WriteRegister(m, EAX, WordWidth, 0xFFFF);
    text = "AX=(0x";
  } else {
    SetReg32(m, EAX, 0xFFFFFFFFu);
    text = "EAX=(0x";
  }
  if (p.con.Check1[TIo]) p.con.Log.Prepend("I/O:IN " + std::string(text) + PortText(m) + ")" + PortLogSuffix(m));
  return eip;
}

// Logged only with the "I/O" toggle on; the host then processes its pending events once,
// so the log shows during a long run.
uint32_t PortOut(Player& p, uint32_t eip) {
  if (!p.con.Check1[TIo]) return eip;
  const Machine& m = p.m;
  std::string value;
  if (m.InstrBytes[0] == 0xEE) {
    value = "byte (0x" + PortText(m) + "), 0x" + Hex(Reg32(m, EAX), 2);
  } else if (m.OpSizePrefix) {
    value = "word (0x" + PortText(m) + "), 0x" + Hex(Reg32(m, EAX), 4);
  } else {
    value = "dword (0x" + PortText(m) + "), 0x" + Hex(Reg32(m, EAX), 8);
  }
  p.con.Log.Prepend("I/O:OUT " + value + PortLogSuffix(m));
  Yield(p);
  return eip;
}

// 0xF8 CLC, 0xF9 STC, 0xFA CLI, 0xFB STI, 0xFC CLD, 0xFD STD: the opcode pair selects the
// flag, bit 0 whether it is set.
uint32_t FlagInstruction(Player& p, uint32_t eip) {
  const uint8_t opcode = p.m.InstrBytes[0];
  static constexpr uint32_t Flags[3] = {CF, IF, DF};
  const uint32_t flag = Flags[(opcode - 0xF8) >> 1];
  if (opcode & 1) {
    p.m.EFLAGS |= flag;
  } else {
    p.m.EFLAGS &= ~flag;
  }
  return eip;
}

// INT3: the machine pauses in step mode; nothing is pushed and EIP is past the 0xCC, so
// resuming continues after it.
uint32_t Breakpoint(Player& p, uint32_t eip) {
  p.con.Set(TStep, true);
  p.con.Set(TEmu, false);
  LogWithRegisters(p, "DEBUG Opration.");
  return eip;
}

uint32_t Halt(Player&, uint32_t eip) { return eip; }

// 0xFE /7 and 0xFF /7 mark a compressed image run without being restored. The loop is
// left at once, without the end-of-instruction step.
uint32_t CompressedImageStop(Player& p, uint32_t eip) {
  MessageBox(p, "圧縮実行ファイルには対応していません。");
  LogWithRegisters(p, "Opcode Error: " + HexBytes(p.m.InstrBytes.data(), 10) + " OpCode");
  p.con.Set(TEmu, false);
  p.m.LeaveLoopNow = p.m.LoopAttention = true;
  return eip;
}

// The machine pauses; EIP is past the opcode byte (both bytes for 0x0F), so resuming
// continues there.
uint32_t UndefinedOpcode(Player& p, uint32_t eip) {
  LogWithRegisters(p, "PANIC : " + HexBytes(p.m.InstrBytes.data(), 6) + " OpCode");
  p.con.Set(TEmu, false);
  return eip;
}

}  // namespace zavik
