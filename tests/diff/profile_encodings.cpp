/*
 * Builds the table of instruction encodings that the profile test draws its cases from. Each
 * function below appends one family to a shared Builder, giving opcode bytes, operand form,
 * immediate size, the conditions a case must meet and the flags left out of the comparison. Word()
 * derives a 16-bit form from whatever entry was added last, so an entry has to be complete before
 * it is called. ProfileEncodings runs the functions once and keeps the result.
 */
#include "profile_encodings.h"

#include <string>
#include <tuple>
#include <utility>

namespace zavik::diff {

namespace {

// The index is the operation's number in the opcode: bits 3 to 5 of the one-byte forms and the reg
// field of 0x80 to 0x83.
constexpr const char* AluNames[8] = {"ADD", "OR", "ADC", "SBB", "AND", "SUB", "XOR", "CMP"};
// Indexed by the reg field. SAL at 6 is a second encoding of the left shift at 4.
constexpr const char* ShiftNames[8] = {"ROL", "ROR", "RCL", "RCR", "SHL", "SHR", "SAL", "SAR"};
constexpr const char* RegNames[8] = {"EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI", "EDI"};
// Indexed by the low four bits of the Jcc and SETcc opcodes.
constexpr const char* ConditionNames[16] = {"O", "NO", "B", "AE", "E", "NE", "BE", "A",
                                            "S", "NS", "P", "NP", "L", "GE", "LE", "G"};
// CF 0x1, PF 0x4, AF 0x10, ZF 0x40, SF 0x80 and OF 0x800 together.
constexpr uint32_t AllSix = 0x8D5;
constexpr uint32_t CfOf = 0x801;
constexpr uint32_t OF = 0x800, SF = 0x80, ZF = 0x40, AF = 0x10, PF = 0x4;

// Add, ModRM and Word return a reference into table, so that the caller can fill in the remaining
// fields. The next entry added may move the vector's storage, so such a reference must not be used
// after that.
class Builder {
 public:
  std::vector<Encoding> table;

  // Flags are compared exactly and prefixes may come in any order unless the caller changes the
  // returned entry.
  Encoding& Add(Group g, std::string name, std::vector<uint8_t> opcode, int width = 4) {
    Encoding e;
    e.group = g;
    e.name = std::move(name);
    e.opcode = std::move(opcode);
    e.width = width;
    e.cls = FlagClass::Exact;
    e.anyPrefixOrder = true;
    table.push_back(e);
    return table.back();
  }
  // A reg of 0 to 7 is an opcode extension, as 7 is for IDIV under 0xF7; -1 is passed where the
  // field names a register operand.
  Encoding& ModRM(Group g, std::string name, std::vector<uint8_t> opcode, int width, int reg = -1) {
    Encoding& e = Add(g, std::move(name), std::move(opcode), width);
    e.operand = Operand::ModRM;
    e.reg = reg;
    e.overrides = true;
    return e;
  }
  // The 16-bit form of the last entry under 0x66 (its full immediate a word).
  Encoding& Word() {
    // Works on a copy, since push_back may move the entry it came from. The copy takes over needs,
    // writesRm and undefinedFlags as they stand at this moment.
    Encoding e = table.back();
    e.name = "66 " + e.name;
    e.prefixes.insert(e.prefixes.begin(), 0x66);
    e.width = 2;
    // ADD EAX, imm32 goes from four immediate bytes to two under 0x66. A moffs is an address and
    // keeps its four, and an imm8 stays one byte.
    if (e.imm == 4 && !(e.needs & (NeedRel32 | NeedMoffs))) e.imm = 2;
    table.push_back(e);
    return table.back();
  }
};

void Arithmetic(Builder& b) {
  for (int k = 0; k < 8; ++k) {
    const std::string n = AluNames[k];
    // SUB is operation 5, so its base is 0x28 and its r32, r/m32 form at base + 3 is 0x2B.
    const auto base = static_cast<uint8_t>(k * 8);
    // CMP, the last operation, sets flags and discards the result.
    const bool stores = k != 7;
    b.ModRM(Group::Alu, n + " r/m8, r8", {base}, 1).writesRm = stores;
    b.ModRM(Group::Alu, n + " r/m32, r32", {uint8_t(base + 1)}, 4).writesRm = stores;
    b.Word();
    b.ModRM(Group::Alu, n + " r8, r/m8", {uint8_t(base + 2)}, 1);
    b.ModRM(Group::Alu, n + " r32, r/m32", {uint8_t(base + 3)}, 4);
    b.Word();
    b.Add(Group::Alu, n + " AL, imm8", {uint8_t(base + 4)}, 1).imm = 1;
    b.Add(Group::Alu, n + " EAX, imm32", {uint8_t(base + 5)}).imm = 4;
    b.Word();
    // 0x82 is a second encoding of 0x80. The opcode, printed in decimal, keeps the two names apart
    // (128 and 130), and with them their random streams.
    for (const uint8_t opcode : {uint8_t{0x80}, uint8_t{0x82}}) {
      Encoding& e = b.ModRM(Group::Alu, n + " r/m8, imm8 (" + std::to_string(opcode) + ")", {opcode}, 1, k);
      e.imm = 1;
      e.writesRm = stores;
    }
    Encoding& e81 = b.ModRM(Group::Alu, n + " r/m32, imm32", {0x81}, 4, k);
    e81.imm = 4;
    e81.writesRm = stores;
    b.Word();
    // The byte is sign-extended to the operand size, so it stays one byte in the 16-bit form as
    // well.
    Encoding& e83 = b.ModRM(Group::Alu, n + " r/m32, imm8", {0x83}, 4, k);
    e83.imm = 1;
    e83.writesRm = stores;
    b.Word();
  }
  b.ModRM(Group::Alu, "TEST r/m8, r8", {0x84}, 1);
  b.ModRM(Group::Alu, "TEST r/m32, r32", {0x85}, 4);
  b.Word();
  b.Add(Group::Alu, "TEST AL, imm8", {0xA8}, 1).imm = 1;
  b.Add(Group::Alu, "TEST EAX, imm32", {0xA9}).imm = 4;
  b.Word();
  // In 32-bit code 0x40 to 0x4F are one-byte INC and DEC with the register in the low three bits:
  // 0x43 is INC EBX.
  for (int r = 0; r < 8; ++r) {
    b.Add(Group::Alu, std::string("INC ") + RegNames[r], {uint8_t(0x40 + r)});
    b.Word();
    b.Add(Group::Alu, std::string("DEC ") + RegNames[r], {uint8_t(0x48 + r)});
    b.Word();
  }
}

void Decimal(Builder& b) {
  b.Add(Group::Alu, "DAA", {0x27}, 1).undefinedFlags = OF;
  b.Add(Group::Alu, "DAS", {0x2F}, 1).undefinedFlags = OF;
  b.Add(Group::Alu, "AAA", {0x37}, 1).undefinedFlags = OF | SF | ZF | PF;
  b.Add(Group::Alu, "AAS", {0x3F}, 1).undefinedFlags = OF | SF | ZF | PF;
  Encoding& aam = b.Add(Group::Alu, "AAM imm8", {0xD4}, 1);
  aam.imm = 1;
  // AAM divides AL by its immediate, and zero would raise a divide error. AAD multiplies by it, so
  // zero is allowed there.
  aam.needs = NeedNonZeroImmediate;
  // The 0x1 is CF.
  aam.undefinedFlags = OF | AF | 0x1;
  Encoding& aad = b.Add(Group::Alu, "AAD imm8", {0xD5}, 1);
  aad.imm = 1;
  aad.undefinedFlags = OF | AF | 0x1;
}

// Width 1 uses the even opcodes 0xF6 and 0xFE and width 4 the odd ones. Width 2 comes from Word(),
// which therefore runs only in the 32-bit pass.
void Unary(Builder& b) {
  for (const int w : {1, 4}) {
    const uint8_t opcode = w == 1 ? 0xF6 : 0xF7;
    const std::string s = w == 1 ? "8" : "32";
    auto unary = [&](const std::string& name, int reg) -> Encoding& {
      return b.ModRM(Group::Unary, name + " r/m" + s, {opcode}, w, reg);
    };
    Encoding& test = unary("TEST", 0);
    // TEST is the one member of this opcode group with an immediate, as wide as its operand: one
    // byte or four, and two after Word().
    test.imm = w;
    if (w == 4) b.Word();
    unary("NOT", 2).writesRm = true;
    if (w == 4) b.Word();
    unary("NEG", 3).writesRm = true;
    if (w == 4) b.Word();
    // CF and OF stay compared, as they tell whether the upper half of the product is significant.
    unary("MUL", 4).undefinedFlags = SF | ZF | AF | PF;
    if (w == 4) b.Word();
    unary("IMUL", 5).undefinedFlags = SF | ZF | AF | PF;
    if (w == 4) b.Word();
    Encoding& div = unary("DIV", 6);
    // A zero divisor or a quotient too large for its register faults, so the operands need
    // choosing; a draw that Unicorn does not finish is thrown away by the test.
    div.needs = NeedDivideAny;
    div.undefinedFlags = AllSix;
    if (w == 4) b.Word();
    Encoding& idiv = unary("IDIV", 7);
    idiv.needs = NeedIdivAny;
    idiv.undefinedFlags = AllSix;
    if (w == 4) b.Word();
    const uint8_t group = w == 1 ? 0xFE : 0xFF;
    b.ModRM(Group::Unary, "INC r/m" + s, {group}, w, 0).writesRm = true;
    if (w == 4) b.Word();
    b.ModRM(Group::Unary, "DEC r/m" + s, {group}, w, 1).writesRm = true;
    if (w == 4) b.Word();
  }
  for (const auto& [name, opcode, imm] : {std::tuple{"IMUL r32, r/m32, imm32", 0x69, 4},
                                         std::tuple{"IMUL r32, r/m32, imm8", 0x6B, 1}}) {
    Encoding& e = b.ModRM(Group::Unary, name, {uint8_t(opcode)}, 4);
    e.imm = imm;
    e.undefinedFlags = SF | ZF | AF | PF;
    b.Word();
  }
  b.ModRM(Group::Unary, "IMUL r32, r/m32", {0x0F, 0xAF}, 4).undefinedFlags = SF | ZF | AF | PF;
  b.Word();
}

void Shifts(Builder& b) {
  for (int op = 0; op < 8; ++op) {
    const std::string n = ShiftNames[op];
    // OF is defined for a count of 1 only; AF is undefined for a shift, ROL and ROR leave it.
    const uint32_t undefined = op < 4 ? OF : OF | AF;
    auto shift = [&](const std::string& form, uint8_t opcode, int width, int imm) -> Encoding& {
      // The operation number doubles as the reg field, which is what selects the operation within
      // these opcodes.
      Encoding& e = b.ModRM(Group::Shift, n + " " + form, {opcode}, width, op);
      e.imm = imm;
      e.writesRm = true;
      e.needs = NeedShiftCount;
      e.undefinedFlags = undefined;
      return e;
    };
    shift("r/m8, imm8", 0xC0, 1, 1);
    shift("r/m32, imm8", 0xC1, 4, 1);
    b.Word().imm = 1;
    // The count is fixed at 1, so OF is defined and compared again. A rotate then has no flag left
    // out, a shift only AF. The imm8 and CL forms leave OF out even if the drawn count happens to
    // be 1.
    shift("r/m8, 1", 0xD0, 1, 0).undefinedFlags = op < 4 ? 0 : AF;
    shift("r/m32, 1", 0xD1, 4, 0).undefinedFlags = op < 4 ? 0 : AF;
    b.Word();
    shift("r/m8, CL", 0xD2, 1, 0);
    shift("r/m32, CL", 0xD3, 4, 0);
    b.Word();
  }
  // The CL form is the opcode after the imm8 form: SHLD is 0xA4 and 0xA5, SHRD 0xAC and 0xAD.
  for (const auto& [name, second] : {std::pair{"SHLD", 0xA4}, std::pair{"SHRD", 0xAC}}) {
    for (const int byCl : {0, 1}) {
      Encoding& e = b.ModRM(Group::Shift, std::string(name) + (byCl ? " r/m32, r32, CL" : " r/m32, r32, imm8"),
                            {0x0F, uint8_t(second + byCl)}, 4);
      e.imm = byCl ? 0 : 1;
      e.writesRm = true;
      e.needs = NeedShiftCount;
      e.undefinedFlags = OF | AF;
      // The right side of an assignment is evaluated first, so e.imm is read before Word() can
      // move the table.
      b.Word().imm = e.imm;
    }
  }
}

void Bits(Builder& b) {
  constexpr std::pair<const char*, uint8_t> Tests[] = {{"BT", 0xA3}, {"BTS", 0xAB}, {"BTR", 0xB3}, {"BTC", 0xBB}};
  for (int k = 0; k < 4; ++k) {
    const auto& [name, second] = Tests[k];
    Encoding& e = b.ModRM(Group::Alu, std::string(name) + " r/m32, r32", {0x0F, second}, 4);
    // With a memory operand the register's bit offset can reach past the addressed dword: offset
    // 100 selects bit 4 of the dword 12 bytes further on. The imm8 form below wraps its offset to
    // the operand size and needs no such limit.
    e.needs = NeedBitOffset;
    // BT only copies the bit into CF; the other three also change it.
    e.writesRm = k != 0;
    e.undefinedFlags = OF | SF | AF | PF;
    b.Word();
    // The reg field picks the operation from 4 on, so BTS with k = 1 is 0F BA /5.
    Encoding& i = b.ModRM(Group::Alu, std::string(name) + " r/m32, imm8", {0x0F, 0xBA}, 4, 4 + k);
    i.imm = 1;
    i.writesRm = k != 0;
    i.undefinedFlags = OF | SF | AF | PF;
    b.Word().imm = 1;
  }
  for (const auto& [name, second] : {std::pair{"BSF", 0xBC}, std::pair{"BSR", 0xBD}}) {
    // ZF, which tells whether the source was zero, is the one status flag still compared.
    b.ModRM(Group::Alu, std::string(name) + " r32, r/m32", {0x0F, uint8_t(second)}, 4).undefinedFlags = CfOf | SF | AF | PF;
    b.Word();
  }
  b.ModRM(Group::Alu, "CMPXCHG r/m8, r8", {0x0F, 0xB0}, 1).writesRm = true;
  b.ModRM(Group::Alu, "CMPXCHG r/m32, r32", {0x0F, 0xB1}, 4).writesRm = true;
  b.Word();
  b.ModRM(Group::Alu, "XADD r/m8, r8", {0x0F, 0xC0}, 1).writesRm = true;
  b.ModRM(Group::Alu, "XADD r/m32, r32", {0x0F, 0xC1}, 4).writesRm = true;
  b.Word();
  // There is no Word() form, because BSWAP of a 16-bit register has an undefined result.
  for (int r = 0; r < 8; ++r) b.Add(Group::Data, std::string("BSWAP ") + RegNames[r], {0x0F, uint8_t(0xC8 + r)});
  b.ModRM(Group::Data, "NOP r/m32 (0F 1F)", {0x0F, 0x1F}, 4, 0);
  b.Word();
  // The 0xF3 belongs to the opcode here, so it sits with the opcode bytes and not among the
  // prefixes.
  b.Add(Group::Data, "ENDBR32", {0xF3, 0x0F, 0x1E, 0xFB});
}

void Data(Builder& b) {
  b.ModRM(Group::Data, "MOV r/m8, r8", {0x88}, 1).writesRm = true;
  b.ModRM(Group::Data, "MOV r/m32, r32", {0x89}, 4).writesRm = true;
  b.Word();
  b.ModRM(Group::Data, "MOV r8, r/m8", {0x8A}, 1);
  b.ModRM(Group::Data, "MOV r32, r/m32", {0x8B}, 4);
  b.Word();
  Encoding& lea = b.ModRM(Group::Data, "LEA r32, m", {0x8D}, 4);
  // LEA with a register operand is an invalid instruction.
  lea.operand = Operand::MemOnly;
  b.Word();
  b.ModRM(Group::Data, "XCHG r/m8, r8", {0x86}, 1).writesRm = true;
  b.ModRM(Group::Data, "XCHG r/m32, r32", {0x87}, 4).writesRm = true;
  b.Word();
  // Register 0 gives 0x90, the plain NOP.
  for (int r = 0; r < 8; ++r) {
      b.Add(Group::Data, std::string("XCHG EAX, ") + RegNames[r], {uint8_t(0x90 + r)});
      b.Word();
    }
  for (const auto& [name, opcode, width, store] :
       {std::tuple{"MOV AL, moffs", 0xA0, 1, false}, std::tuple{"MOV EAX, moffs", 0xA1, 4, false},
        std::tuple{"MOV moffs, AL", 0xA2, 1, true}, std::tuple{"MOV moffs, EAX", 0xA3, 4, true}}) {
    Encoding& e = b.Add(Group::Data, name, {uint8_t(opcode)}, width);
    // These four bytes are the address of the operand, not data, and NeedMoffs makes Word() leave
    // them at four.
    e.imm = 4;
    e.needs = NeedMoffs;
    e.overrides = true;
    e.writesRm = store;
    if (width == 4) b.Word();
  }
  for (int r = 0; r < 8; ++r) {
    b.Add(Group::Data, "MOV r8, imm8 +" + std::to_string(r), {uint8_t(0xB0 + r)}, 1).imm = 1;
    b.Add(Group::Data, std::string("MOV ") + RegNames[r] + ", imm32", {uint8_t(0xB8 + r)}).imm = 4;
    b.Word();
  }
  Encoding& c6 = b.ModRM(Group::Data, "MOV r/m8, imm8", {0xC6}, 1, 0);
  c6.imm = 1;
  c6.writesRm = true;
  Encoding& c7 = b.ModRM(Group::Data, "MOV r/m32, imm32", {0xC7}, 4, 0);
  c7.imm = 4;
  c7.writesRm = true;
  b.Word();
  // Under 0x66 this opcode is CBW, and 0x99 below is CWD; the names in the table still read 66
  // CWDE and 66 CDQ.
  b.Add(Group::Data, "CWDE", {0x98});
  b.Word();
  b.Add(Group::Data, "CDQ", {0x99});
  b.Word();
  for (const auto& [name, second, width] :
       {std::tuple{"MOVZX r32, r/m8", 0xB6, 1}, std::tuple{"MOVZX r32, r/m16", 0xB7, 2},
        std::tuple{"MOVSX r32, r/m8", 0xBE, 1}, std::tuple{"MOVSX r32, r/m16", 0xBF, 2}}) {
    b.ModRM(Group::Data, name, {0x0F, uint8_t(second)}, width);
    // The width here is that of the source, which 0x66 does not change: 66 0F B6 still reads one
    // byte. Word() would set it to 2, so the copy is made by hand.
    Encoding word = b.table.back();
    word.name = "66 " + word.name;
    word.prefixes.insert(word.prefixes.begin(), 0x66);
    b.table.push_back(word);
  }
  Encoding& xlat = b.Add(Group::Data, "XLAT", {0xD7}, 1);
  // XLAT takes its address from EBX plus AL, not from operand bytes, so the registers have to be
  // arranged.
  xlat.needs = NeedXlat;
  xlat.overrides = true;
}

void Stack(Builder& b) {
  // Every entry made here needs a usable stack. Further conditions are added with |= so that this
  // one remains.
  auto stack = [&](std::string name, std::vector<uint8_t> opcode) -> Encoding& {
    Encoding& e = b.Add(Group::Stack, std::move(name), std::move(opcode));
    e.needs = NeedStack;
    return e;
  };
  for (int r = 0; r < 8; ++r) {
    stack(std::string("PUSH ") + RegNames[r], {uint8_t(0x50 + r)});
    b.Word();
    stack(std::string("POP ") + RegNames[r], {uint8_t(0x58 + r)});
    b.Word();
  }
  stack("PUSHAD", {0x60});
  b.Word();
  stack("POPAD", {0x61});
  b.Word();
  stack("PUSH imm32", {0x68}).imm = 4;
  b.Word();
  stack("PUSH imm8", {0x6A}).imm = 1;
  b.Word();
  // Built through stack() and not ModRM(), so the operand fields are set by hand, as for PUSH
  // r/m32 below.
  Encoding& pop = stack("POP r/m32", {0x8F});
  pop.operand = Operand::ModRM;
  pop.reg = 0;
  pop.overrides = true;
  pop.writesRm = true;
  b.Word();
  stack("PUSHFD", {0x9C});
  b.Word();
  stack("POPFD", {0x9D}).needs |= NeedPopf;
  Encoding& enter = stack("ENTER imm16, imm8", {0xC8});
  // Three bytes: the 16-bit frame size and then the 8-bit nesting level.
  enter.imm = 3;
  enter.needs |= NeedEnter;
  // LEAVE loads ESP from EBP and then pops, so EBP has to point at readable stack too.
  stack("LEAVE", {0xC9}).needs |= NeedFrame;
  b.Word();
  Encoding& push = stack("PUSH r/m32", {0xFF});
  push.operand = Operand::ModRM;
  push.reg = 6;
  push.overrides = true;
  b.Word();
}

void Control(Builder& b) {
  // Condition 4 (E) gives 0x74 for the short jump, 0F 84 for the near one and 0F 94 for SETE.
  for (int c = 0; c < 16; ++c) {
    const std::string cc = ConditionNames[c];
    b.Add(Group::Control, "J" + cc + " rel8", {uint8_t(0x70 + c)}).imm = 1;
    Encoding& near = b.Add(Group::Control, "J" + cc + " rel32", {0x0F, uint8_t(0x80 + c)});
    near.imm = 4;
    // A free 32-bit displacement could point almost anywhere, so it is constrained. The branches
    // here have no Word() form, as 0x66 would cut EIP to 16 bits.
    near.needs = NeedRel32;
    b.ModRM(Group::Control, "SET" + cc + " r/m8", {0x0F, uint8_t(0x90 + c)}, 1, 0).writesRm = true;
  }
  b.Add(Group::Control, "JMP rel8", {0xEB}).imm = 1;
  Encoding& jmp = b.Add(Group::Control, "JMP rel32", {0xE9});
  jmp.imm = 4;
  jmp.needs = NeedRel32;
  Encoding& call = b.Add(Group::Control, "CALL rel32", {0xE8});
  call.imm = 4;
  // CALL both jumps by the displacement and pushes its return address.
  call.needs = NeedRel32 | NeedStack;
  b.Add(Group::Control, "RET", {0xC3}).needs = NeedStack;
  Encoding& reti = b.Add(Group::Control, "RET imm16", {0xC2});
  reti.imm = 2;
  // The immediate is added to ESP after the return address is popped.
  reti.needs = NeedStack | NeedSmallImmediate;
  b.Add(Group::Control, "LOOPNE rel8", {0xE0}).imm = 1;
  b.Add(Group::Control, "LOOPE rel8", {0xE1}).imm = 1;
  b.Add(Group::Control, "LOOP rel8", {0xE2}).imm = 1;
  b.Add(Group::Control, "JECXZ rel8", {0xE3}).imm = 1;
  b.ModRM(Group::Control, "CALL r/m32", {0xFF}, 4, 2).needs = NeedStack;
  b.ModRM(Group::Control, "JMP r/m32", {0xFF}, 4, 4);
}

void Strings(Builder& b) {
  struct Str {
    const char* name;
    uint8_t opcode;
    bool compares;
  };
  constexpr Str List[] = {{"MOVS", 0xA4, false}, {"CMPS", 0xA6, true}, {"STOS", 0xAA, false},
                          {"LODS", 0xAC, false}, {"SCAS", 0xAE, true}};
  for (const Str& s : List) {
    // 0 stands for no repeat prefix. With three widths this makes nine encodings of each
    // instruction.
    for (const uint8_t rep : {uint8_t{0}, uint8_t{0xF3}, uint8_t{0xF2}}) {
      const std::string repName = rep == 0 ? "" : rep == 0xF3 ? "REP " : "REPNE ";
      for (const int w : {1, 4, 2}) {
        const std::string suffix = w == 1 ? "B" : w == 2 ? "W" : "D";
        // The dword and word forms share the odd opcode, and 0x66 tells them apart: MOVSB is A4,
        // MOVSD A5 and MOVSW 66 A5.
        Encoding& e = b.Add(Group::String, repName + s.name + suffix, {uint8_t(s.opcode + (w == 1 ? 0 : 1))}, w);
        if (w == 2) e.prefixes.push_back(0x66);
        if (rep) e.prefixes.push_back(rep);
        // CMPS and SCAS set flags as a subtraction does; 7 is the place of CMP in AluNames. The
        // other three leave the flags alone.
        e.cls = s.compares ? FlagClass::Sub : FlagClass::Exact;
        e.op = 7;
        e.source = s.compares ? Source::String : Source::None;
        e.needs = NeedStrings;
        e.overrides = true;
        // MOVS and STOS store through EDI; LODS, CMPS and SCAS only read memory.
        e.writesRm = s.opcode == 0xA4 || s.opcode == 0xAA;
      }
    }
  }
}

// CLI, STI, CLD and STD change IF and DF, which the test compares besides the six status flags.
void Flags(Builder& b) {
  constexpr std::pair<const char*, uint8_t> Ops[] = {{"CLC", 0xF8}, {"STC", 0xF9}, {"CLI", 0xFA}, {"STI", 0xFB},
                                                     {"CLD", 0xFC}, {"STD", 0xFD}, {"CMC", 0xF5}, {"SAHF", 0x9E},
                                                     {"LAHF", 0x9F}};
  for (const auto& [name, opcode] : Ops) b.Add(Group::Flags, name, {opcode});
}

}  // namespace

const std::vector<Encoding>& ProfileEncodings() {
  // Built on the first call and kept until the program ends, so callers may hold references into
  // it. The order of the calls sets the order of reports within a group.
  static const std::vector<Encoding> table = [] {
    Builder b;
    Data(b);
    Stack(b);
    Arithmetic(b);
    Bits(b);
    Decimal(b);
    Unary(b);
    Shifts(b);
    Control(b);
    Strings(b);
    Flags(b);
    // b.table is a member and not a local variable, so without the move it would be copied.
    return std::move(b.table);
  }();
  return table;
}

}  // namespace zavik::diff
