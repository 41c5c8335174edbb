// The 80386 profile's dispatch: one table of first bytes and one of second bytes after
// 0x0F, read top-down by instruction group. The handlers decode their ModR/M byte at run
// time and follow the prefixes. The far calls, the far jump, INT3, HLT and the segment
// override and operand-size prefixes are the legacy handlers, unchanged.
#include <array>

#include "core/decoder.h"
#include "core/instructions/i386/i386.h"

namespace zavik {

namespace {

using namespace i386;

constexpr InstructionHandler TwoByteHandlerFor(uint8_t second) {
  if (second >= 0x80 && second <= 0x8F) return JccNear;
  if (second >= 0x90 && second <= 0x9F) return i386::Setcc;
  if (second >= 0xC8) return ByteSwap;
  if (second >= 0x18 && second <= 0x1F) return HintNop;
  switch (second) {
    case 0xA0: case 0xA8: return i386::PushSegment;
    case 0xA1: case 0xA9: return i386::PopSegment;
    case 0xA3: case 0xAB: case 0xB3: case 0xBB: return BitTest;
    case 0xBA: return BitTestImmediate;
    case 0xA4: case 0xA5: case 0xAC: case 0xAD: return DoubleShift;
    case 0xAF: return i386::ImulRm;
    case 0xB0: case 0xB1: return CompareExchange;
    case 0xB6: case 0xB7: case 0xBE: case 0xBF: return i386::MovExtend;
    case 0xBC: case 0xBD: return BitScan;
    case 0xC0: case 0xC1: return ExchangeAdd;
    default: return InvalidOpcode;
  }
}

constexpr std::array<InstructionHandler, 256> TwoByteTable = [] {
  std::array<InstructionHandler, 256> table{};
  for (int second = 0; second < 256; ++second) table[second] = TwoByteHandlerFor(static_cast<uint8_t>(second));
  return table;
}();

// 0x0F xx: EIP moves past the second opcode byte before the handler runs.
uint32_t ExecuteTwoByte(Cpu& m, uint32_t eip) {
  m.EIP = eip + 1;
  return TwoByteTable[m.InstrBytes[1]](m, eip + 1);
}

constexpr InstructionHandler HandlerFor(uint8_t opcode) {
  // Two-operand arithmetic and logic: the eight operations in the low 0x40, except the
  // segment pushes and pops, the prefixes and the decimal adjustments at xx6 and xx7.
  if (opcode < 0x40 && (opcode & 7) < 6) return (opcode & 7) < 4 ? AluRm : AluAccumulator;
  if (opcode >= 0x40 && opcode <= 0x4F) return IncDecRegister;
  if (opcode >= 0x50 && opcode <= 0x57) return i386::PushRegister;
  if (opcode >= 0x58 && opcode <= 0x5F) return i386::PopRegister;
  if (opcode >= 0x70 && opcode <= 0x7F) return i386::JccShort;
  if (opcode >= 0x90 && opcode <= 0x97) return i386::XchgAccumulator;
  if (opcode >= 0xB0 && opcode <= 0xBF) return MovRegisterImmediate;
  switch (opcode) {
    case 0x80: case 0x81: case 0x82: case 0x83: return AluImmediate;
    case 0x84: case 0x85: return i386::TestRm;
    case 0xA8: case 0xA9: return i386::TestAccumulator;
    case 0x27: case 0x2F: return DecimalAdjust;
    case 0x37: case 0x3F: return AsciiAdjust;
    case 0xD4: case 0xD5: return AsciiMultiplyDivide;

    // Prefixes.
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65: return SegmentOverridePrefix;
    case 0x66: return OperandSizePrefix;
    case 0x67: return AddressSizePrefix;
    case 0xF0: return LockPrefix;
    case 0xF2: case 0xF3: return i386::RepeatPrefix;

    case 0x0F: return ExecuteTwoByte;

    // Data movement.
    case 0x88: case 0x89: case 0x8A: case 0x8B: return i386::MovRm;
    case 0x8C: return i386::MovFromSegment;
    case 0x8D: return i386::Lea;
    case 0x8E: return i386::MovToSegment;
    case 0x86: case 0x87: return i386::XchgRm;
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: return i386::MovDirectOffset;
    case 0xC6: case 0xC7: return i386::MovRmImmediate;
    case 0x98: case 0x99: return ConvertAccumulator;
    case 0xD7: return Xlat;

    // Stack.
    case 0x06: case 0x0E: case 0x16: case 0x1E: return i386::PushSegment;
    case 0x07: case 0x17: case 0x1F: return i386::PopSegment;
    case 0x60: return i386::PushAll;
    case 0x61: return i386::PopAll;
    case 0x68: case 0x6A: return PushImmediate;
    case 0x8F: return i386::PopRm;
    case 0x9C: return i386::PushFlags;
    case 0x9D: return i386::PopFlags;
    case 0xC8: return i386::EnterFrame;
    case 0xC9: return i386::LeaveFrame;

    // Unary, multiply and divide.
    case 0xF6: case 0xF7: return i386::UnaryGroup;
    case 0xFE: case 0xFF: return i386::IncDecGroup;
    case 0x69: case 0x6B: return i386::ImulImmediate;

    // Shifts and rotates.
    case 0xC0: case 0xC1: case 0xD0: case 0xD1: case 0xD2: case 0xD3: return i386::ShiftGroup;

    // Control transfer.
    case 0xEB: return i386::JmpShort;
    case 0xE9: return i386::JmpNear;
    case 0xEA: return JmpFar;
    case 0xE8: return i386::CallNear;
    case 0xC2: case 0xC3: return i386::Ret;
    case 0xE0: case 0xE1: case 0xE2: return i386::LoopCounted;
    case 0xE3: return i386::Jecxz;
    case 0x9A: return CallFarGate;

    // String instructions.
    case 0xA4: case 0xA5: case 0xA6: case 0xA7:
    case 0xAA: case 0xAB: case 0xAC: case 0xAD: case 0xAE: case 0xAF: return StringInstruction;

    // Port I/O, flags, breakpoint, halt.
    case 0xE4: case 0xE5: case 0xEC: case 0xED: return i386::PortIn;
    case 0xE6: case 0xE7: case 0xEE: case 0xEF: return i386::PortOut;
    case 0xF5: return ComplementCarry;
    case 0xF8: case 0xF9: case 0xFA: case 0xFB: case 0xFC: case 0xFD: return FlagInstruction;
    case 0x9E: return StoreAhIntoFlags;
    case 0x9F: return LoadFlagsIntoAh;
    case 0xCC: return Breakpoint;
    case 0xF4: return Halt;

    // The x87 escapes 0xD8-0xDF and WAIT (0x9B) are refused until the FPU's handlers
    // (core/fpu) take their place here.
    default: return InvalidOpcode;
  }
}

}  // namespace

constinit const std::array<InstructionHandler, 256> I386HandlerTable = [] {
  std::array<InstructionHandler, 256> table{};
  for (int opcode = 0; opcode < 256; ++opcode) table[opcode] = HandlerFor(static_cast<uint8_t>(opcode));
  return table;
}();

InstructionHandler I386TwoByteHandler(uint8_t second) { return TwoByteTable[second]; }

}  // namespace zavik
