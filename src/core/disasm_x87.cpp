/*
 * Builds the text of an x87 instruction from its escape opcode and ModRM byte. X87Text turns the
 * opcode into a row from 0 to 7, then splits on ModRM: below 0xC0 it looks up a memory form by reg
 * field, otherwise RegisterForm picks the text by row. Gaps in the tables, an empty mnemonic or a
 * null pointer, come out as no text at all.
 */
#include "core/disasm_x87.h"

namespace zavik {

namespace {

// The memory forms by escape opcode (0xD8 + row) and reg field; "" is undefined. The
// size word precedes the operand where objdump names one.
struct MemoryForm {
  const char* mnemonic;
  // Carries its own trailing space, so an entry without a size leaves no double space before the
  // operand.
  const char* size;
};
// For example, 0xDD with ModRM 0x43 is row 5, reg 0, which gives "fld qword " followed by the
// memory text.
constexpr MemoryForm MemoryForms[8][8] = {
    {{"fadd", "dword "}, {"fmul", "dword "}, {"fcom", "dword "}, {"fcomp", "dword "},
     {"fsub", "dword "}, {"fsubr", "dword "}, {"fdiv", "dword "}, {"fdivr", "dword "}},
    {{"fld", "dword "}, {"", ""}, {"fst", "dword "}, {"fstp", "dword "},
     {"fldenv", ""}, {"fldcw", "word "}, {"fnstenv", ""}, {"fnstcw", "word "}},
    {{"fiadd", "dword "}, {"fimul", "dword "}, {"ficom", "dword "}, {"ficomp", "dword "},
     {"fisub", "dword "}, {"fisubr", "dword "}, {"fidiv", "dword "}, {"fidivr", "dword "}},
    {{"fild", "dword "}, {"", ""}, {"fist", "dword "}, {"fistp", "dword "},
     {"", ""}, {"fld", "tword "}, {"", ""}, {"fstp", "tword "}},
    {{"fadd", "qword "}, {"fmul", "qword "}, {"fcom", "qword "}, {"fcomp", "qword "},
     {"fsub", "qword "}, {"fsubr", "qword "}, {"fdiv", "qword "}, {"fdivr", "qword "}},
    {{"fld", "qword "}, {"", ""}, {"fst", "qword "}, {"fstp", "qword "},
     {"frstor", ""}, {"", ""}, {"fnsave", ""}, {"fnstsw", "word "}},
    {{"fiadd", "word "}, {"fimul", "word "}, {"ficom", "word "}, {"ficomp", "word "},
     {"fisub", "word "}, {"fisubr", "word "}, {"fidiv", "word "}, {"fidivr", "word "}},
    {{"fild", "word "}, {"", ""}, {"fist", "word "}, {"fistp", "word "},
     {"fbld", "tword "}, {"fild", "qword "}, {"fbstp", "tword "}, {"fistp", "qword "}},
};

std::string St(int i) { return "st(" + std::to_string(i) + ")"; }

// D9 E0-FF: the instructions without operands.
constexpr const char* D9Group[32] = {
    "fchs",  "fabs",  nullptr,   nullptr,  "ftst",   "fxam",   nullptr,   nullptr,
    "fld1",  "fldl2t", "fldl2e", "fldpi",  "fldlg2", "fldln2", "fldz",    nullptr,
    "f2xm1", "fyl2x", "fptan",   "fpatan", "fxtract", "fprem1", "fdecstp", "fincstp",
    "fprem", "fyl2xp1", "fsqrt", "fsincos", "frndint", "fscale", "fsin",   "fcos",
};

constexpr const char* Arithmetic[8] = {"fadd", "fmul", "fcom", "fcomp", "fsub", "fsubr", "fdiv", "fdivr"};
// DC and DE store into ST(i): E0+i is the reversed subtraction, E8+i the plain one.
constexpr const char* IntoI[8] = {"fadd", "fmul", nullptr, nullptr, "fsubr", "fsub", "fdivr", "fdiv"};
// The first four belong to 0xDA and the last four to 0xDB, which adds 4 to its reg field.
constexpr const char* Fcmov[8] = {"fcmovb", "fcmove", "fcmovbe", "fcmovu", "fcmovnb", "fcmovne", "fcmovnbe", "fcmovnu"};

// Expects ModRM of 0xC0 or more: the reg field then selects the operation and the low three bits
// the stack register.
std::optional<std::string> RegisterForm(int row, uint8_t modrm) {
  const int reg = (modrm >> 3) & 7;
  const int i = modrm & 7;
  switch (row) {
    case 0:
      // The compares write no register, so they are spelled with the one operand.
      if (reg == 2 || reg == 3) return std::string(Arithmetic[reg]) + " " + St(i);
      return std::string(Arithmetic[reg]) + " st, " + St(i);
    case 1:
      if (reg == 0) return "fld " + St(i);
      if (reg == 1) return "fxch " + St(i);
      if (modrm == 0xD0) return std::string("fnop");
      // ModRM is at most 0xFF, so the index stays within 0 to 31; 0xE8 gives entry 8, "fld1". The
      // null entries fall through to no text.
      if (modrm >= 0xE0 && D9Group[modrm - 0xE0]) return std::string(D9Group[modrm - 0xE0]);
      return std::nullopt;
    case 2:
      // Of the encodings with reg 4 to 7 in this row, only 0xE9 is defined.
      if (modrm == 0xE9) return std::string("fucompp");
      if (reg < 4) return std::string(Fcmov[reg]) + " st, " + St(i);
      return std::nullopt;
    case 3:
      if (reg < 4) return std::string(Fcmov[reg + 4]) + " st, " + St(i);
      if (modrm == 0xE2) return std::string("fnclex");
      if (modrm == 0xE3) return std::string("fninit");
      if (modrm == 0xE0) return std::string("fneni");
      if (modrm == 0xE1) return std::string("fndisi");
      if (modrm == 0xE4) return std::string("fnsetpm");
      if (reg == 5) return "fucomi st, " + St(i);
      if (reg == 6) return "fcomi st, " + St(i);
      return std::nullopt;
    case 4:
      // Reg 2 and 3 are null here, which leaves the aliases of the compares without text.
      if (!IntoI[reg]) return std::nullopt;
      return std::string(IntoI[reg]) + " " + St(i) + ", st";
    case 5:
      if (reg == 0) return "ffree " + St(i);
      if (reg == 2) return "fst " + St(i);
      if (reg == 3) return "fstp " + St(i);
      if (reg == 4) return "fucom " + St(i);
      if (reg == 5) return "fucomp " + St(i);
      return std::nullopt;
    case 6:
      // 0xD9 has reg 3, whose IntoI entry is null, so this test must come before the null check.
      if (modrm == 0xD9) return std::string("fcompp");
      if (!IntoI[reg]) return std::nullopt;
      // The popping forms reuse the names of row 4 with a "p" added: 0xDE 0xC1 becomes "faddp
      // st(1), st".
      return std::string(IntoI[reg]) + "p " + St(i) + ", st";
    // Row 7, the only one left, since the caller has limited the opcode to 0xD8-0xDF.
    default:
      if (modrm == 0xE0) return std::string("fnstsw ax");
      if (reg == 5) return "fucomip st, " + St(i);
      if (reg == 6) return "fcomip st, " + St(i);
      return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> X87Text(uint8_t opcode, uint8_t modrm, const std::string& memory) {
  if (opcode < 0xD8 || opcode > 0xDF) return std::nullopt;
  const int row = opcode - 0xD8;
  // `memory` is ignored for register forms.
  if (modrm >= 0xC0) return RegisterForm(row, modrm);
  const MemoryForm& f = MemoryForms[row][(modrm >> 3) & 7];
  if (!*f.mnemonic) return std::nullopt;
  return std::string(f.mnemonic) + " " + f.size + memory;
}

}  // namespace zavik
