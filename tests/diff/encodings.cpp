/*
 * Builds, once, the table of instruction encodings that the differential test walks through, plus
 * a text list of the forms it leaves out. Group functions append rows to one shared Builder; a row
 * holds the opcode, operand form, sizes, flag rule inputs and the constraints for the generator.
 * Helpers hand back a reference to the row just added so that the caller can fill it in. Two rules
 * of order follow: a row must be finished before the next one is added, and a word form must be
 * derived straight after its doubleword row, because it copies the last entry.
 */
#include "encodings.h"

#include <array>

namespace zavik::diff {

namespace {

// Indexed by the operation number k, which is both the opcode block (k * 8) and the reg field of
// 0x80, 0x81 and 0x83, so the order is fixed by the instruction set.
constexpr const char* AluNames[8] = {"ADD", "OR", "ADC", "SBB", "AND", "SUB", "XOR", "CMP"};
// Indexed by the reg field of the shift opcodes. The empty name keeps SAR at 7; ShiftGroup skips
// 6.
constexpr const char* ShiftNames[8] = {"ROL", "ROR", "RCL", "RCR", "SHL", "SHR", "", "SAR"};
constexpr const char* RegNames[8] = {"EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI", "EDI"};
// Indexed by the low four bits of the Jcc and SETcc opcodes. An odd index is the negation of the
// even one before it.
constexpr const char* ConditionNames[16] = {"O", "NO", "B", "AE", "E", "NE", "BE", "A",
                                            "S", "NS", "P", "NP", "L", "GE", "LE", "G"};

// ADC shares the class of ADD, and SBB and CMP that of SUB, so the class alone does not identify
// the operation; the row's op field carries k for that.
FlagClass AluClass(int k) {
  switch (k) {
    case 0: case 2: return FlagClass::Add;
    case 1: case 4: case 6: return FlagClass::Or;
    default: return FlagClass::Sub;
  }
}

// Builds the table one group at a time.
class Builder {
 public:
  std::vector<Encoding> table;

  // The reference points into the vector, and the next Add or Word may reallocate it, so callers
  // must not use it after that. Fields left alone keep their defaults: width 4, no immediate, any
  // reg field, no flag class.
  Encoding& Add(Group g, std::string name, std::vector<uint8_t> opcode) {
    Encoding e;
    e.group = g;
    e.name = std::move(name);
    e.opcode = std::move(opcode);
    table.push_back(e);
    return table.back();
  }
  // The word form of the last entry: the operand-size prefix, a word operand and, for a
  // doubleword immediate, a word immediate. `memOnly` for forms that read a 16-bit source
  // register through the r/m field, which the player does not support.
  Encoding& Word(bool memOnly = false) {
    // A copy by value, so it carries the class, source, needs and store mark set so far. Anything
    // set on the doubleword row after this call would be missing here.
    Encoding e = table.back();
    e.name = "66 " + e.name;
    // The size prefix goes in front of a repeat prefix already present, giving 66 F3 AB for a
    // repeated word STOS; the player honours a repeat prefix only right before the string opcode.
    e.prefixes.insert(e.prefixes.begin(), 0x66);
    e.width = 2;
    // The four bytes of a moffs row are an address, which 0x66 does not shorten: 66 A1 still takes
    // four. One-byte immediates stay as they are.
    if (e.imm == 4 && !(e.needs & (NeedRel32 | NeedMoffs))) e.imm = 2;
    if (memOnly) e.operand = Operand::MemOnly;
    table.push_back(e);
    return table.back();
  }
};

// Turns a fresh row into one with a ModR/M byte. Pass `reg` when that field selects the operation,
// as in 0x80 /5 for SUB; -1 leaves it free to name a register. It does not set writesRm, so a form
// that stores must do so itself, or a GS override could be put before the store.
Encoding& ModRM(Encoding& e, Operand form, int width, int reg = -1) {
  e.operand = form;
  e.width = width;
  e.reg = reg;
  e.overrides = true;
  return e;
}

// Each operation owns six consecutive opcodes from k * 8 and one reg value in the shared immediate
// opcodes. SUB is k = 5, so base is 0x28: 28 is r/m8, r8, 2D is EAX, imm32, and 83 /5 is r/m32,
// imm8.
void TwoOperandGroup(Builder& b) {
  for (int k = 0; k < 8; ++k) {
    const std::string n = AluNames[k];
    const uint8_t base = static_cast<uint8_t>(k * 8);
    const FlagClass cls = AluClass(k);
    // CMP subtracts but stores nothing, so its r/m operand is only read.
    const bool stores = k != 7;
    auto alu = [&](Encoding& e, Source src) -> Encoding& {
      e.cls = cls;
      e.op = k;
      e.source = src;
      return e;
    };
    alu(ModRM(b.Add(Group::Alu, n + " r/m8, r8", {base}), Operand::ModRM, 1), Source::RmReg).writesRm = stores;
    alu(ModRM(b.Add(Group::Alu, n + " r/m32, r32", {uint8_t(base + 1)}), Operand::ModRM, 4), Source::RmReg).writesRm = stores;
    b.Word();
    alu(ModRM(b.Add(Group::Alu, n + " r8, r/m8", {uint8_t(base + 2)}), Operand::ModRM, 1), Source::RegRm);
    alu(ModRM(b.Add(Group::Alu, n + " r32, r/m32", {uint8_t(base + 3)}), Operand::ModRM, 4), Source::RegRm);
    b.Word(true);
    Encoding& al = alu(b.Add(Group::Alu, n + " AL, imm8", {uint8_t(base + 4)}), Source::AccImm);
    al.imm = 1;
    al.width = 1;
    alu(b.Add(Group::Alu, n + " EAX, imm32", {uint8_t(base + 5)}), Source::AccImm).imm = 4;
    b.Word();
    Encoding& i8 = alu(ModRM(b.Add(Group::Alu, n + " r/m8, imm8", {0x80}), Operand::ModRM, 1, k), Source::RmImm);
    i8.imm = 1;
    i8.writesRm = stores;
    Encoding& i32 = alu(ModRM(b.Add(Group::Alu, n + " r/m32, imm32", {0x81}), Operand::ModRM, 4, k), Source::RmImm);
    i32.imm = 4;
    i32.writesRm = stores;
    b.Word();
    // The byte is sign-extended to the operand width, so 0xFF stands for 0xFFFFFFFF here and
    // 0xFFFF in the word form, which keeps the one-byte immediate.
    Encoding& s8 = alu(ModRM(b.Add(Group::Alu, n + " r/m32, imm8", {0x83}), Operand::ModRM, 4, k), Source::RmImm);
    s8.imm = 1;
    s8.writesRm = stores;
    b.Word();
  }
  // TEST sets flags as AND does, hence operation 4 in the Or class. No result is stored, so
  // writesRm stays false.
  auto test = [&](Encoding& e, Source src, int imm) {
    e.cls = FlagClass::Or;
    e.op = 4;
    e.source = src;
    e.imm = imm;
  };
  test(ModRM(b.Add(Group::Alu, "TEST r/m8, r8", {0x84}), Operand::ModRM, 1), Source::RegRm, 0);
  test(ModRM(b.Add(Group::Alu, "TEST r/m32, r32", {0x85}), Operand::ModRM, 4), Source::RegRm, 0);
  test(b.Add(Group::Alu, "TEST AL, imm8", {0xA8}), Source::AccImm, 1);
  b.table.back().width = 1;
  test(b.Add(Group::Alu, "TEST EAX, imm32", {0xA9}), Source::AccImm, 4);
  b.Word();
  for (int r = 0; r < 8; ++r) {
    Encoding& inc = b.Add(Group::Alu, std::string("INC ") + RegNames[r], {uint8_t(0x40 + r)});
    inc.cls = FlagClass::Inc;
    inc.source = Source::OpReg;
    Encoding& dec = b.Add(Group::Alu, std::string("DEC ") + RegNames[r], {uint8_t(0x48 + r)});
    dec.cls = FlagClass::Dec;
    dec.source = Source::OpReg;
    // Applies to the DEC row alone, as the last one added. INC r32 under 66 is among the
    // exclusions.
    b.Word();
  }
}

// These opcodes are shared by several instructions, and the reg field picks one: F6 /2 is NOT, F6
// /4 is MUL. The F7 rows get no word form, since F7 under 66 is excluded.
void UnaryGroup(Builder& b) {
  auto unary = [&](std::string name, uint8_t opcode, int width, int reg, FlagClass cls) -> Encoding& {
    Encoding& e = ModRM(b.Add(Group::Unary, std::move(name), {opcode}), Operand::ModRM, width, reg);
    e.cls = cls;
    e.source = Source::Rm;
    return e;
  };
  Encoding& t8 = unary("TEST r/m8, imm8", 0xF6, 1, 0, FlagClass::Or);
  t8.op = 4;
  t8.imm = 1;
  // Replaces the single-operand source set by the helper, because TEST has an immediate as its
  // second operand.
  t8.source = Source::RmImm;
  Encoding& t32 = unary("TEST r/m32, imm32", 0xF7, 4, 0, FlagClass::Or);
  t32.op = 4;
  t32.imm = 4;
  t32.source = Source::RmImm;
  unary("NOT r/m8", 0xF6, 1, 2, FlagClass::None).writesRm = true;
  unary("NOT r/m32", 0xF7, 4, 2, FlagClass::None).writesRm = true;
  unary("NEG r/m8", 0xF6, 1, 3, FlagClass::Keep).writesRm = true;
  unary("NEG r/m32", 0xF7, 4, 3, FlagClass::Keep).writesRm = true;
  unary("MUL r/m8", 0xF6, 1, 4, FlagClass::Mul);
  unary("MUL r/m32", 0xF7, 4, 4, FlagClass::Mul);
  unary("DIV r/m8", 0xF6, 1, 6, FlagClass::Keep).needs = NeedDivide;
  unary("DIV r/m32", 0xF7, 4, 6, FlagClass::Keep).needs = NeedDivide;
  unary("IDIV r/m32", 0xF7, 4, 7, FlagClass::Keep).needs = NeedIdiv;
  unary("INC r/m8", 0xFE, 1, 0, FlagClass::Inc).writesRm = true;
  unary("DEC r/m8", 0xFE, 1, 1, FlagClass::Dec).writesRm = true;
  unary("INC r/m32", 0xFF, 4, 0, FlagClass::Inc).writesRm = true;
  // INC through FF /0 does have a word form, unlike the one-byte INC r32.
  b.Word();
  unary("DEC r/m32", 0xFF, 4, 1, FlagClass::Dec).writesRm = true;
  b.Word();
  // The r/m operand is the source and the reg field the destination, so the word form is limited
  // to memory. There an imm32 shrinks to two bytes, while sizes 1 and 0 stay.
  auto imul = [&](std::string name, std::vector<uint8_t> opcode, int imm, FlagClass cls) {
    Encoding& e = ModRM(b.Add(Group::Unary, std::move(name), std::move(opcode)), Operand::ModRM, 4);
    e.imm = imm;
    e.cls = cls;
    b.Word(true);
  };
  imul("IMUL r32, r/m32, imm32", {0x69}, 4, FlagClass::ImulImm);
  imul("IMUL r32, r/m32, imm8", {0x6B}, 1, FlagClass::ImulImm);
  imul("IMUL r32, r/m32", {0x0F, 0xAF}, 0, FlagClass::Keep);
}

void ShiftGroup(Builder& b) {
  for (int op : {0, 1, 2, 3, 4, 5, 7}) {
    const std::string n = ShiftNames[op];
    // The count comes from an immediate (C0, C1), is 1 (D0, D1) or is CL (D2, D3). The last two
    // both have imm 0, so whoever reads the row must tell them apart by opcode.
    auto shift = [&](std::string form, uint8_t opcode, int width, int imm) -> Encoding& {
      Encoding& e = ModRM(b.Add(Group::Shift, n + " " + form, {opcode}), Operand::ModRM, width, op);
      e.cls = FlagClass::Shift;
      e.op = op;
      e.imm = imm;
      e.source = Source::Shift;
      e.writesRm = true;
      return e;
    };
    shift("r/m8, imm8", 0xC0, 1, 1);
    shift("r/m32, imm8", 0xC1, 4, 1);
    b.Word();
    shift("r/m8, 1", 0xD0, 1, 0);
    shift("r/m32, 1", 0xD1, 4, 0);
    b.Word();
    shift("r/m8, CL", 0xD2, 1, 0);
    shift("r/m32, CL", 0xD3, 4, 0);
    b.Word();
  }
}

// No row here sets a flag class, because these instructions leave the flags alone.
void DataGroup(Builder& b) {
  ModRM(b.Add(Group::Data, "MOV r/m8, r8", {0x88}), Operand::ModRM, 1).writesRm = true;
  ModRM(b.Add(Group::Data, "MOV r/m32, r32", {0x89}), Operand::ModRM, 4).writesRm = true;
  b.Word();
  ModRM(b.Add(Group::Data, "MOV r8, r/m8", {0x8A}), Operand::ModRM, 1);
  ModRM(b.Add(Group::Data, "MOV r32, r/m32", {0x8B}), Operand::ModRM, 4);
  b.Word(true);
  ModRM(b.Add(Group::Data, "LEA r32, m", {0x8D}), Operand::MemOnly, 4);
  b.Word(true);
  ModRM(b.Add(Group::Data, "XCHG r/m8, r8", {0x86}), Operand::ModRM, 1).writesRm = true;
  ModRM(b.Add(Group::Data, "XCHG r/m32, r32", {0x87}), Operand::ModRM, 4).writesRm = true;
  b.Word();
  for (int r = 0; r < 8; ++r) {
    b.Add(Group::Data, std::string("XCHG EAX, ") + RegNames[r], {uint8_t(0x90 + r)});
    b.Word();
  }
  // The address follows the opcode directly, without a ModR/M byte, so imm holds its size and
  // overrides is set by hand. writesRm marks the store although there is no r/m field, since it
  // also rules out a GS override.
  auto moffs = [&](std::string name, uint8_t opcode, int width, bool store) {
    Encoding& e = b.Add(Group::Data, std::move(name), {opcode});
    e.imm = 4;
    e.width = width;
    e.needs = NeedMoffs;
    e.overrides = true;
    e.writesRm = store;
  };
  moffs("MOV AL, moffs", 0xA0, 1, false);
  moffs("MOV EAX, moffs", 0xA1, 4, false);
  b.Word();
  moffs("MOV moffs, AL", 0xA2, 1, true);
  moffs("MOV moffs, EAX", 0xA3, 4, true);
  b.Word();
  for (int r = 0; r < 8; ++r) {
    // Named by number because the byte registers do not follow RegNames: 4 to 7 are AH, CH, DH and
    // BH.
    b.Add(Group::Data, "MOV r8, imm8 +" + std::to_string(r), {uint8_t(0xB0 + r)}).imm = 1;
    b.Add(Group::Data, std::string("MOV ") + RegNames[r] + ", imm32", {uint8_t(0xB8 + r)}).imm = 4;
    b.Word();
  }
  Encoding& c6 = ModRM(b.Add(Group::Data, "MOV r/m8, imm8", {0xC6}), Operand::ModRM, 1, 0);
  c6.imm = 1;
  c6.writesRm = true;
  Encoding& c7 = ModRM(b.Add(Group::Data, "MOV r/m32, imm32", {0xC7}), Operand::ModRM, 4, 0);
  c7.imm = 4;
  c7.writesRm = true;
  b.Word();
  b.Add(Group::Data, "CWDE", {0x98});
  b.Add(Group::Data, "CDQ", {0x99});
  // For these four the width is that of the source; the destination is always a whole register.
  // They have no word form because the player ignores the prefix on them.
  ModRM(b.Add(Group::Data, "MOVZX r32, r/m8", {0x0F, 0xB6}), Operand::ModRM, 1);
  ModRM(b.Add(Group::Data, "MOVZX r32, r/m16", {0x0F, 0xB7}), Operand::ModRM, 2);
  ModRM(b.Add(Group::Data, "MOVSX r32, r/m8", {0x0F, 0xBE}), Operand::ModRM, 1);
  ModRM(b.Add(Group::Data, "MOVSX r32, r/m16", {0x0F, 0xBF}), Operand::ModRM, 2);
}

void StackGroup(Builder& b) {
  auto stack = [&](std::string name, std::vector<uint8_t> opcode) -> Encoding& {
    Encoding& e = b.Add(Group::Stack, std::move(name), std::move(opcode));
    e.needs = NeedStack;
    return e;
  };
  for (int r = 0; r < 8; ++r) {
    stack(std::string("PUSH ") + RegNames[r], {uint8_t(0x50 + r)});
    stack(std::string("POP ") + RegNames[r], {uint8_t(0x58 + r)});
  }
  stack("PUSHAD", {0x60});
  stack("POPAD", {0x61});
  stack("PUSH imm32", {0x68}).imm = 4;
  stack("PUSH imm8", {0x6A}).imm = 1;
  Encoding& pop = ModRM(stack("POP r/m32", {0x8F}), Operand::ModRM, 4, 0);
  // Needs are added with |= to keep NeedStack. With ESP at 0x1000, POP [ESP+8] stores at 0x100C on
  // the processor, which uses the ESP after the pop, but at 0x1008 in the player.
  pop.needs |= NeedNoEspBase;
  pop.writesRm = true;
  stack("PUSHFD", {0x9C});
  Encoding& popf = stack("POPFD", {0x9D});
  popf.needs |= NeedPopf;
  popf.cls = FlagClass::Exact;
  stack("LEAVE", {0xC9}).needs |= NeedFrame;
  ModRM(stack("PUSH r/m32", {0xFF}), Operand::ModRM, 4, 6);
}

void ControlGroup(Builder& b) {
  for (int c = 0; c < 16; ++c) {
    if (c == 10 || c == 11) continue;  // parity: not supported by the player
    const std::string cc = ConditionNames[c];
    b.Add(Group::Control, "J" + cc + " rel8", {uint8_t(0x70 + c)}).imm = 1;
    // Four random displacement bytes could lead anywhere, so the near forms carry NeedRel32; a
    // rel8 cannot reach beyond 128 bytes.
    Encoding& near = b.Add(Group::Control, "J" + cc + " rel32", {0x0F, uint8_t(0x80 + c)});
    near.imm = 4;
    near.needs = NeedRel32;
    ModRM(b.Add(Group::Control, "SET" + cc + " r/m8", {0x0F, uint8_t(0x90 + c)}), Operand::ModRM, 1, 0).writesRm = true;
  }
  b.Add(Group::Control, "JMP rel8", {0xEB}).imm = 1;
  Encoding& jmp = b.Add(Group::Control, "JMP rel32", {0xE9});
  jmp.imm = 4;
  jmp.needs = NeedRel32;
  Encoding& call = b.Add(Group::Control, "CALL rel32", {0xE8});
  call.imm = 4;
  call.needs = NeedRel32 | NeedStack;
  b.Add(Group::Control, "RET", {0xC3}).needs = NeedStack;
  b.Add(Group::Control, "LOOPNE rel8", {0xE0}).imm = 1;
  b.Add(Group::Control, "LOOPE rel8", {0xE1}).imm = 1;
  b.Add(Group::Control, "LOOP rel8", {0xE2}).imm = 1;
  b.Add(Group::Control, "JECXZ rel8", {0xE3}).imm = 1;
  // The call pushes a return address and so needs a usable ESP; the jump below does not touch the
  // stack.
  ModRM(b.Add(Group::Control, "CALL r/m32", {0xFF}), Operand::ModRM, 4, 2).needs = NeedStack;
  ModRM(b.Add(Group::Control, "JMP r/m32", {0xFF}), Operand::ModRM, 4, 4);
}

void StringGroup(Builder& b) {
  struct Str {
    const char* name;
    uint8_t opcode;
    int width;
    FlagClass cls;
    bool overrides;
    bool word;
  };
  // The last two columns follow the exclusions: no word form for MOVS and SCAS, no override for
  // LODS. Ten names with three repeat choices give 30 rows, and the word forms of CMPSD, STOSD and
  // LODSD add nine.
  constexpr Str Strings[] = {
      {"MOVSB", 0xA4, 1, FlagClass::StrMove, true, false}, {"MOVSD", 0xA5, 4, FlagClass::StrMove, true, false},
      {"CMPSB", 0xA6, 1, FlagClass::Sub, true, false},     {"CMPSD", 0xA7, 4, FlagClass::Sub, true, true},
      {"STOSB", 0xAA, 1, FlagClass::StrMove, true, false}, {"STOSD", 0xAB, 4, FlagClass::StrMove, true, true},
      {"LODSB", 0xAC, 1, FlagClass::StrMove, false, false}, {"LODSD", 0xAD, 4, FlagClass::StrMove, false, true},
      {"SCASB", 0xAE, 1, FlagClass::Sub, true, false},     {"SCASD", 0xAF, 4, FlagClass::Sub, true, false},
  };
  for (const Str& s : Strings) {
    for (const uint8_t rep : {uint8_t{0}, uint8_t{0xF3}, uint8_t{0xF2}}) {
      const std::string repName = rep == 0 ? "" : rep == 0xF3 ? "REP " : "REPNE ";
      Encoding& e = b.Add(Group::String, repName + s.name, {s.opcode});
      // Must come before the call to Word, which copies the prefixes and puts 66 ahead of them.
      if (rep) e.prefixes.push_back(rep);
      e.width = s.width;
      e.cls = s.cls;
      e.op = 7;  // a comparison is AluSub without a store
      // Only CMPS and SCAS set flags; the moves, stores and loads have no operands for the flag
      // rule.
      e.source = s.cls == FlagClass::Sub ? Source::String : Source::None;
      e.needs = NeedStrings;
      e.overrides = s.overrides;
      if (s.word) b.Word();
    }
  }
}

void FlagGroup(Builder& b) {
  constexpr std::pair<const char*, uint8_t> Ops[] = {{"CLC", 0xF8}, {"STC", 0xF9}, {"CLI", 0xFA},
                                                     {"STI", 0xFB}, {"CLD", 0xFC}, {"STD", 0xFD}};
  for (const auto& [name, opcode] : Ops) b.Add(Group::Flags, name, {opcode}).cls = FlagClass::Exact;
}

// Descriptive text only: the builder does not check rows against it. The group functions keep
// these forms out by adding no row or by setting a need, so a change there has to be matched here
// by hand.
constexpr std::array ExclusionTable = {
    Exclusion{"far calls and jumps (9A, EA, FF /3, FF /5)", "the selectors 0xC4-0xCF are the system-call gate; a far transfer only loads CS"},
    Exclusion{"segment loads and stores (8C, 8E, PUSH/POP of segment registers)", "selectors are plain numbers without descriptors"},
    Exclusion{"a CS (2E) override; a GS (65) override on a store", "CS reads reach code memory, GS stores are dropped"},
    Exclusion{"port I/O (EC-EF), INT3 (CC), HLT (F4)", "no devices; INT3 is a debugger stop; HLT goes on"},
    Exclusion{"parity conditions (7A, 7B, 0F 8A/8B/9A/9B)", "PF is never set: the player refuses them"},
    Exclusion{"undefined and unsupported opcodes (ENTER, 82, 0x67, F6/F7 under 66, ...)", "the player stops or ends"},
    Exclusion{"shift group /6", "the player does nothing for it; the processor shifts left"},
    Exclusion{"INC r32 under 66", "the player always increments the whole register"},
    Exclusion{"CWDE, CDQ, MOVZX and MOVSX under 66", "the player ignores the prefix"},
    Exclusion{"stack instructions under 66", "the player always moves ESP by 4"},
    Exclusion{"POP r/m32 with an ESP-based address", "the player computes the address from the ESP before the pop"},
    Exclusion{"IDIV with EDX other than the sign of EAX", "the player divides EAX alone"},
    Exclusion{"division by zero, DIV and IDIV overflow", "the player logs and pauses where the processor faults"},
    Exclusion{"a repeat prefix before a segment or size prefix", "the player honours it only right before a string opcode"},
    Exclusion{"MOVSW, SCASW, LODS with an override", "unsupported: the player ends"},
    Exclusion{"LEA with a register operand", "undefined on the processor"},
    Exclusion{"TEST r/m, imm as F6 /1, F7 /1", "an alias Unicorn refuses as undefined"},
    Exclusion{"FE /2 to /6 (byte calls, jumps and push)", "undefined on the processor"},
};

}  // namespace

const std::vector<Encoding>& Encodings() {
  // A function-local static, so the table is built on the first call and references to its rows
  // stay valid for the rest of the run.
  static const std::vector<Encoding> table = [] {
    Builder b;
    DataGroup(b);
    StackGroup(b);
    TwoOperandGroup(b);
    UnaryGroup(b);
    ShiftGroup(b);
    ControlGroup(b);
    StringGroup(b);
    FlagGroup(b);
    // The table is a member of a local object, so without the move the whole vector would be
    // copied.
    return std::move(b.table);
  }();
  return table;
}

std::span<const Exclusion> Exclusions() { return ExclusionTable; }

}  // namespace zavik::diff
