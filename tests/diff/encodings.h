// Every encoding of the instruction subset that the differential test runs on both CPUs,
// and the encodings it leaves out because the player means something else by them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "flag_rules.h"

namespace zavik::diff {

enum class Group { Data, Stack, Alu, Unary, Shift, Control, String, Flags };

// How the instruction names its operands.
enum class Operand {
  None,     // no ModR/M byte
  ModRM,    // any register or memory operand
  MemOnly,  // memory operands only (mod 0..2)
};

// Where the operands that reach the flag rule come from.
enum class Source {
  None,
  RmReg,   // d = r/m, s = reg
  RegRm,   // d = reg, s = r/m
  AccImm,  // d = accumulator, s = immediate
  RmImm,   // d = r/m, s = immediate (sign-extended for 0x80 and 0x83)
  Rm,      // d = r/m (unary; MUL: s = accumulator)
  OpReg,   // d = the register in the opcode's low three bits
  Shift,   // d = r/m; the count from the immediate, 1, or CL
  String,  // CMPS and SCAS: the last pair compared
};

// Constraints the generator puts on a case so that both CPUs run it the same way.
enum Need : unsigned {
  NeedStack = 1u << 0,     // ESP inside data memory, away from its edges
  NeedStrings = 1u << 1,   // ESI and EDI inside data memory; ECX small under a repeat prefix
  NeedRel32 = 1u << 2,     // a near displacement that stays close
  NeedMoffs = 1u << 3,     // the direct offset inside data memory
  NeedDivide = 1u << 4,    // DIV: non-zero divisor, quotient inside the operand width
  NeedIdiv = 1u << 5,      // IDIV: EDX the sign extension of EAX, no overflow
  NeedPopf = 1u << 6,      // POPFD: a flags word the processor loads as it is
  NeedNoEspBase = 1u << 7, // POP r/m: no ESP-based address
  NeedFrame = 1u << 8,     // LEAVE: EBP inside data memory
  // For the 80386 profile's table (profile_encodings.cpp):
  NeedShiftCount = 1u << 9,  // the count (imm8 or CL) drawn from the edge counts
  NeedDivideAny = 1u << 10,  // DIV at the encoding's width: the quotient fits
  NeedIdivAny = 1u << 11,    // IDIV at the encoding's width: the dividend the sign extension of the low half
  NeedBitOffset = 1u << 12,  // BT r/m, r in memory: a small signed bit offset
  NeedXlat = 1u << 13,       // XLAT: EBX inside data memory
  NeedEnter = 1u << 14,      // ENTER: a small frame and nesting level
  NeedSmallImmediate = 1u << 15,  // RET imm16: a release below 0x800 (Unicorn sign-extends it)
  NeedNonZeroImmediate = 1u << 16,  // AAM: a base other than 0 (0 is the divide error)
};

struct Encoding {
  std::string name;
  Group group = Group::Data;
  std::vector<uint8_t> prefixes;  // fixed prefixes: 0x66, then a repeat prefix
  std::vector<uint8_t> opcode;    // one or two bytes
  Operand operand = Operand::None;
  int reg = -1;                   // fixed reg field of a group opcode; -1 = any
  int imm = 0;                    // immediate bytes
  int width = 4;                  // operand bytes
  FlagClass cls = FlagClass::None;
  int op = 0;                     // ALU operation k, or the shift operation
  Source source = Source::None;
  unsigned needs = 0;
  bool overrides = false;         // a segment override may precede it
  bool writesRm = false;          // stores into its r/m operand (no GS override then)
  bool anyPrefixOrder = false;    // the prefixes in any order (the 80386 profile)
  uint32_t undefinedFlags = 0;    // flags the processor leaves undefined (not compared)
};

const std::vector<Encoding>& Encodings();

// What the test leaves out and why: encodings whose meaning differs by design.
struct Exclusion {
  const char* encodings;
  const char* reason;
};
std::span<const Exclusion> Exclusions();

}  // namespace zavik::diff
