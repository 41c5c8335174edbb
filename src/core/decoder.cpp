// The opcode dispatch: the first byte selects the handler; 0x0F selects by its second.
// Two tables: one for every instruction, whose handlers decode their ModR/M byte at run
// time and follow the prefixes, and one per address form for the instructions that run
// with no prefix active, picked by the ModR/M byte's form (see AddressForm).
#include "core/decoder.h"

#include <utility>

#include "core/cpu.h"
#include "core/instructions/instructions.h"

namespace zavik {

namespace {

// The forms that are compiled once per operation or condition, by that number.
template <int A, size_t... I>
constexpr std::array<InstructionHandler, sizeof...(I)> ArithmeticRmForms(std::index_sequence<I...>) {
  return {&ArithmeticRm<static_cast<int>(I >> 2), static_cast<int>(I & 3), A>...};
}
template <bool Plain, size_t... I>
constexpr std::array<InstructionHandler, sizeof...(I)> ArithmeticAccumulatorForms(std::index_sequence<I...>) {
  return {&ArithmeticAccumulator<static_cast<int>(I >> 1), static_cast<int>(I & 1), Plain>...};
}
template <size_t... R>
constexpr std::array<InstructionHandler, sizeof...(R)> IncRegisterForms(std::index_sequence<R...>) {
  return {&IncRegister<static_cast<int>(R)>...};
}
template <size_t... R>
constexpr std::array<InstructionHandler, sizeof...(R)> DecRegisterForms(std::index_sequence<R...>) {
  return {&DecRegister<static_cast<int>(R)>...};
}
template <size_t... C>
constexpr std::array<InstructionHandler, sizeof...(C)> JccShortForms(std::index_sequence<C...>) {
  return {&JccShort<static_cast<int>(C)>...};
}
template <size_t... C>
constexpr std::array<InstructionHandler, sizeof...(C)> JccNearForms(std::index_sequence<C...>) {
  return {&JccNear<static_cast<int>(C)>...};
}
// The 32 entries are the 8 operations times 4 operand forms, so a valid index runs from 0 to 31.
template <int A>
constexpr auto ArithmeticRmTable = ArithmeticRmForms<A>(std::make_index_sequence<32>{});  // by K * 4 + Form
// By K * 2 + Wide.
template <bool Plain>
constexpr auto ArithmeticAccumulatorTable = ArithmeticAccumulatorForms<Plain>(std::make_index_sequence<16>{});
// The two register tables have 8 entries, one for each value of an opcode's low three bits, and
// the two condition tables below have 16, one for each value of the low four. The lookups mask the
// opcode to that many bits, which keeps the index in range.
constexpr auto IncRegisterTable = IncRegisterForms(std::make_index_sequence<8>{});
constexpr auto DecRegisterTable = DecRegisterForms(std::make_index_sequence<8>{});
constexpr auto JccShortTable = JccShortForms(std::make_index_sequence<16>{});
constexpr auto JccNearTable = JccNearForms(std::make_index_sequence<16>{});

// The handler of a second byte after 0x0F.
constexpr InstructionHandler TwoByteHandlerFor(uint8_t second) {
  // The low four bits are the condition number: 0x84 picks entry 4. Setcc on the next line is one
  // handler for its 16 opcodes, so it has to find the condition itself at run time.
  if (second >= 0x80 && second <= 0x8F) return JccNearTable[second & 0xF];
  if (second >= 0x90 && second <= 0x9F) return Setcc;
  switch (second) {
    case 0xAF: return ImulRm;
    case 0xB6: return MovExtend<0xB6>;
    case 0xB7: return MovExtend<0xB7>;
    case 0xBE: return MovExtend<0xBE>;
    case 0xBF: return MovExtend<0xBF>;
    default: return UndefinedOpcode;
  }
}

// Built at compile time with each of the 256 slots filled, undefined bytes included, so a lookup
// by a uint8_t can neither miss nor meet a null handler.
constexpr std::array<InstructionHandler, 256> TwoByteTable = [] {
  std::array<InstructionHandler, 256> table{};
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int second = 0; second < 256; ++second) table[second] = TwoByteHandlerFor(static_cast<uint8_t>(second));
  return table;
}();

// 0x0F xx: EIP moves past the second opcode byte before the handler runs.
uint32_t ExecuteTwoByte(Cpu& m, uint32_t eip) {
  // The stored EIP and the argument get the same value, so a handler may use either. With 0x0F at
  // 0x100, eip arrives as 0x101 and becomes 0x102, where the ModR/M byte or displacement begins.
  m.EIP = eip + 1;
  return TwoByteTable[m.InstrBytes[1]](m, eip + 1);
}

// The handler of a first byte for address form A, read top-down by instruction group.
template <int A>
constexpr InstructionHandler HandlerFor(uint8_t opcode) {
  constexpr bool Plain = A != AnyForm;  // for the handlers without a ModR/M byte
  switch (opcode) {
    // Two-operand arithmetic and logic.
    case 0x00: case 0x01: case 0x02: case 0x03:
    case 0x08: case 0x09: case 0x0A: case 0x0B:
    case 0x10: case 0x11: case 0x12: case 0x13:
    case 0x18: case 0x19: case 0x1A: case 0x1B:
    case 0x20: case 0x21: case 0x22: case 0x23:
    case 0x28: case 0x29: case 0x2A: case 0x2B:
    case 0x30: case 0x31: case 0x32: case 0x33:
    // The index mirrors the packing in ArithmeticRmForms. For 0x2B, 0x2B >> 3 is 5 and 0x2B & 3 is
    // 3, so the index is 5 * 4 + 3 = 23, which that function compiled as operation 5, form 3.
    case 0x38: case 0x39: case 0x3A: case 0x3B: return ArithmeticRmTable<A>[(opcode >> 3) * 4 + (opcode & 3)];
    case 0x04: case 0x05: case 0x0C: case 0x0D: case 0x14: case 0x15: case 0x1C: case 0x1D:
    case 0x24: case 0x25: case 0x2C: case 0x2D: case 0x34: case 0x35: case 0x3C: case 0x3D:
      // For 0x2D the index is 5 * 2 + 1 = 11: operation 5, wide.
      return ArithmeticAccumulatorTable<Plain>[(opcode >> 3) * 2 + (opcode & 1)];
    case 0x80: return ArithmeticImmediate<0x80, A>;
    case 0x81: return ArithmeticImmediate<0x81, A>;
    // The form argument is left out, so the template's default applies and this opcode has the
    // same handler in each table, whatever A is.
    case 0x82: return ArithmeticImmediate<0x82>;
    case 0x83: return ArithmeticImmediate<0x83, A>;
    // One handler serves both widths here, so it has to tell 0x84 from 0x85 by itself at run time.
    // The same holds for the other groups below that return one handler for several opcodes.
    case 0x84: case 0x85: return TestRm<A>;
    case 0xA8: case 0xA9: return TestAccumulator;
    case 0x40: case 0x41: case 0x42: case 0x43:
    case 0x44: case 0x45: case 0x46: case 0x47: return IncRegisterTable[opcode & 7];
    case 0x48: case 0x49: case 0x4A: case 0x4B:
    case 0x4C: case 0x4D: case 0x4E: case 0x4F: return DecRegisterTable[opcode & 7];

    // Prefixes.
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65: return SegmentOverridePrefix;
    case 0x66: return OperandSizePrefix;
    case 0x67: return AddressSizePrefix;
    case 0xF2: case 0xF3: return RepeatPrefix;

    // In the plain tables the row is picked by the byte after the first, which for 0x0F is the
    // second opcode byte and not a ModR/M byte. The row then means nothing, so the entry must not
    // depend on A.
    case 0x0F: return ExecuteTwoByte;

    // Data movement.
    case 0x88: return MovRm<0, A>;
    case 0x89: return MovRm<1, A>;
    case 0x8A: return MovRm<2, A>;
    case 0x8B: return MovRm<3, A>;
    case 0x8C: return MovFromSegment;
    case 0x8D: return Lea<A>;
    case 0x8E: return MovToSegment;
    case 0x86: case 0x87: return XchgRm;
    case 0x90: case 0x91: case 0x92: case 0x93:
    // 0x90 is among these: it exchanges the accumulator with itself, which is why it serves as
    // nop.
    case 0x94: case 0x95: case 0x96: case 0x97: return XchgAccumulator;
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: return MovDirectOffset;
    case 0xB0: case 0xB1: case 0xB2: case 0xB3:
    case 0xB4: case 0xB5: case 0xB6: case 0xB7: return MovByteImmediate;
    case 0xB8: case 0xB9: case 0xBA: case 0xBB:
    case 0xBC: case 0xBD: case 0xBE: case 0xBF: return MovDwordImmediate;
    case 0xC6: return MovRmImmediate<0, A>;
    case 0xC7: return MovRmImmediate<1, A>;
    case 0x98: return Cwde;
    case 0x99: return Cdq;

    // Stack.
    case 0x06: case 0x0E: case 0x16: case 0x1E: return PushSegment;
    case 0x07: case 0x17: case 0x1F: return PopSegment;
    case 0x50: case 0x51: case 0x52: case 0x53:
    case 0x54: case 0x55: case 0x56: case 0x57: return PushRegister;
    case 0x58: case 0x59: case 0x5A: case 0x5B:
    case 0x5C: case 0x5D: case 0x5E: case 0x5F: return PopRegister;
    case 0x60: return PushAll;
    case 0x61: return PopAll;
    case 0x68: return PushDwordImmediate;
    case 0x6A: return PushByteImmediate;
    case 0x8F: return PopRm;
    case 0x9C: return PushFlags;
    case 0x9D: return PopFlags;
    case 0xC8: return EnterFrame;
    case 0xC9: return LeaveFrame;

    // Unary, multiply and divide.
    case 0xF6: case 0xF7: return UnaryGroup<A>;
    case 0xFE: case 0xFF: return IncDecGroup<A>;
    case 0x69: case 0x6B: return ImulImmediate;

    // Shifts and rotates.
    case 0xC0: return ShiftGroup<0xC0, A>;
    case 0xC1: return ShiftGroup<0xC1, A>;
    case 0xD0: return ShiftGroup<0xD0, A>;
    case 0xD1: return ShiftGroup<0xD1, A>;
    case 0xD2: return ShiftGroup<0xD2, A>;
    case 0xD3: return ShiftGroup<0xD3, A>;

    // Control transfer.
    case 0x70: case 0x71: case 0x72: case 0x73: case 0x74: case 0x75: case 0x76: case 0x77:
    case 0x78: case 0x79: case 0x7A: case 0x7B: case 0x7C: case 0x7D: case 0x7E: case 0x7F:
      return JccShortTable[opcode & 0xF];
    case 0xEB: return JmpShort;
    case 0xE9: return JmpNear;
    case 0xEA: return JmpFar;
    case 0xE8: return CallNear;
    case 0xC3: return Ret;
    case 0xE0: case 0xE1: case 0xE2: return LoopCounted;
    case 0xE3: return Jecxz;
    case 0x9A: return CallFarGate;

    // String instructions.
    case 0xA4: case 0xA5: return Movs;
    case 0xA6: case 0xA7: return Cmps;
    case 0xAA: case 0xAB: return Stos;
    case 0xAC: case 0xAD: return Lods;
    case 0xAE: case 0xAF: return Scas;

    // Port I/O, flags, breakpoint, halt.
    case 0xEC: case 0xED: return PortIn;
    case 0xEE: case 0xEF: return PortOut;
    case 0xF8: case 0xF9: case 0xFA: case 0xFB: case 0xFC: case 0xFD: return FlagInstruction;
    case 0xCC: return Breakpoint;
    case 0xF4: return Halt;

    // Bytes without a case still get a handler, so Execute can call the entry without testing it
    // for null.
    default: return UndefinedOpcode;
  }
}

template <int A>
constexpr std::array<InstructionHandler, 256> TableFor() {
  std::array<InstructionHandler, 256> table{};
  for (int opcode = 0; opcode < 256; ++opcode) table[opcode] = HandlerFor<A>(static_cast<uint8_t>(opcode));
  return table;
}

// The rows of every address form, one after another.
template <size_t... F>
constexpr std::array<InstructionHandler, sizeof...(F) * 256> PlainTables(std::index_sequence<F...>) {
  std::array<InstructionHandler, sizeof...(F) * 256> table{};
  const std::array<std::array<InstructionHandler, 256>, sizeof...(F)> rows = {TableFor<static_cast<int>(F)>()...};
  // The flat layout is form * 256 + opcode, and PlainRowTable in decoder.h yields the form * 256
  // part. Form 3 with opcode 0x01 is entry 769. Changing the stride here means changing it there
  // too.
  for (size_t form = 0; form < rows.size(); ++form)
    for (size_t opcode = 0; opcode < 256; ++opcode) table[form * 256 + opcode] = rows[form][opcode];
  return table;
}

}  // namespace

// constinit makes the compiler reject the table if it can't be filled before the program starts,
// so code that runs during static initialisation in another file already finds it complete.
constinit const std::array<InstructionHandler, 256> HandlerTable = TableFor<AnyForm>();
constinit const std::array<InstructionHandler, AddressFormCount * 256> PlainHandlerTable =
    PlainTables(std::make_index_sequence<AddressFormCount>{});

InstructionHandler TwoByteHandler(uint8_t second) { return TwoByteTable[second]; }

// The first pair is used with no prefix active, the second with one. SingleRowTable is all zeros,
// so with a prefix active any second byte leads to row 0 and the opcode alone picks the handler.
constinit const DispatchTables LegacyDispatch = {{PlainRowTable.data(), PlainHandlerTable.data()},
                                                 {SingleRowTable.data(), HandlerTable.data()}};
// Both pairs are the same, so DispatchFor gives this profile the same table whether or not a
// prefix is active.
constinit const DispatchTables I386Dispatch = {{SingleRowTable.data(), I386HandlerTable.data()},
                                               {SingleRowTable.data(), I386HandlerTable.data()}};

// The result refers to an object with static lifetime, so SelectProfile may keep its address. Any
// profile other than I386 gets the legacy tables.
const DispatchTables& TablesFor(Profile profile) {
  return profile == Profile::I386 ? I386Dispatch : LegacyDispatch;
}

// The profile and the table pointer have to change together: setting m.profile alone would leave
// the machine dispatching through the other profile's handlers. LoopAttention is raised on each
// call, even when the profile stays the same.
void SelectProfile(Cpu& m, Profile profile) {
  m.profile = profile;
  m.tables = &TablesFor(profile);
  m.LoopAttention = true;
}

}  // namespace zavik
