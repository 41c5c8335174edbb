// The 80386 profile's prefixes, port I/O with the debug output port, the flag
// instructions, the conditions, and its two stops: an invalid opcode and the stack guard.
#include "core/ending.h"
#include "core/hex.h"
#include "core/instructions/i386/i386.h"
#include "core/string_opcodes.h"

namespace zavik::i386 {

namespace {

// The port that takes the guest's debug output, a byte at a time.
constexpr uint32_t DebugOutputPort = 0xE9;

void NotePrefixStart(Machine& m) {
  if (m.PrefixLife == 0) m.PrefixStart = m.InstrStart;
}

// Keeps the prefixes in force for the next byte, as any prefix does.
uint32_t ContinuePrefixes(Cpu& m, uint32_t eip) {
  NotePrefixStart(m);
  m.PrefixLife = 2;
  m.LoopAttention = true;
  return eip;
}

bool IsPrefixByte(uint8_t b) {
  switch (b) {
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65:
    case 0x66: case 0x67: case 0xF0: case 0xF2: case 0xF3: return true;
    default: return false;
  }
}

// The opcode the prefix at InstrBytes[0] belongs to: the first byte after it that is no
// prefix (0 past the fetched window).
uint8_t OpcodeAfterPrefixes(const Machine& m) {
  for (size_t i = 1; i < m.InstrBytes.size(); ++i)
    if (!IsPrefixByte(m.InstrBytes[i])) return m.InstrBytes[i];
  return 0;
}

}  // namespace

// A repeat prefix applies to the string instruction it precedes, whatever prefixes stand
// between them; before any other instruction (REP RET) it does nothing. Unlike the legacy
// rule it leaves ZF alone: the string instructions repeat by themselves (strings.cpp).
uint32_t RepeatPrefix(Cpu& m, uint32_t eip) {
  if (IsStringOpcode(OpcodeAfterPrefixes(m))) m.RepPrefix = m.InstrBytes[0];
  return ContinuePrefixes(m, eip);
}

// LOCK changes nothing for a single processor.
uint32_t LockPrefix(Cpu& m, uint32_t eip) { return ContinuePrefixes(m, eip); }

// The run stops with EIP at the instruction's first byte, prefixes included, as the 80386
// reports an invalid opcode: going on meets it again.
uint32_t InvalidOpcode(Cpu& m, uint32_t /*eip*/) {
  std::string line = "Invalid opcode at ";
  line += Hex(InstructionAddress(m), 8);
  line += ':';
  for (int i = 0; i < 6; ++i) {
    line += ' ';
    line += Hex(m.InstrBytes[i], 2);
  }
  m.Trace(line);
  m.RequestStop(StopCause::Fault);
  return LeaveAt(m, InstructionAddress(m));
}

void StackOverflow(Cpu& m) {
  const uint32_t at = InstructionAddress(m);
  const std::string text = "stack overflow at " + m.bus->CodeAddressText(m, at);
  m.Trace(text);
  m.bus->EndingBox(m, text, text);
  EndAtOnce(text);
}

bool Condition(const Machine& m, int c) {
  const uint32_t f = m.EFLAGS;
  const bool sf = f & SF;
  const bool of = f & OF;
  bool holds = false;
  switch (c >> 1) {
    case 0: holds = of; break;
    case 1: holds = f & CF; break;
    case 2: holds = f & ZF; break;
    case 3: holds = f & (CF | ZF); break;
    case 4: holds = sf; break;
    case 5: holds = f & PF; break;
    case 6: holds = sf != of; break;
    default: holds = (f & ZF) || sf != of; break;
  }
  return holds != static_cast<bool>(c & 1);
}

namespace {

// The port of IN and OUT: the immediate byte of 0xE4-0xE7, else DX.
uint32_t PortOf(const Machine& m) {
  return (m.InstrBytes[0] & 8) ? Reg32(m, EDX) & 0xFFFF : InstrByte(m, 1);
}
uint32_t PortLength(const Machine& m) { return (m.InstrBytes[0] & 8) ? 0 : 1; }
int PortWidth(const Machine& m) { return (m.InstrBytes[0] & 1) ? WideWidth(m) : ByteWidth; }

}  // namespace

uint32_t PortIn(Cpu& m, uint32_t eip) {
  const uint32_t next = LeaveAt(m, eip + PortLength(m));
  const int width = PortWidth(m);
  WriteRegister(m, EAX, width, m.bus->PortIn(m, PortOf(m), width));
  return next;
}

// A byte to the debug output port goes to the debug output; everything else is the
// legacy port output (the port log).
uint32_t PortOut(Cpu& m, uint32_t eip) {
  const uint32_t next = LeaveAt(m, eip + PortLength(m));
  const int width = PortWidth(m);
  const uint32_t port = PortOf(m);
  const uint32_t value = ReadRegister(m, EAX, width);
  if (port == DebugOutputPort && width == ByteWidth) {
    m.bus->DebugOutput(m, static_cast<uint8_t>(value));
  } else {
    m.bus->PortOut(m, port, width, value);
  }
  return next;
}

uint32_t ComplementCarry(Cpu& m, uint32_t eip) {
  m.EFLAGS ^= CF;
  return eip;
}

// AH <- SF:ZF:0:AF:0:PF:1:CF.
uint32_t LoadFlagsIntoAh(Cpu& m, uint32_t eip) {
  WriteRegister<ByteWidth>(m, 4, (m.EFLAGS & (SF | ZF | AF | PF | CF)) | 2);
  return eip;
}

uint32_t StoreAhIntoFlags(Cpu& m, uint32_t eip) {
  SetFlags(m, SF | ZF | AF | PF | CF, ReadRegister<ByteWidth>(m, 4) & (SF | ZF | AF | PF | CF));
  return eip;
}

}  // namespace zavik::i386
