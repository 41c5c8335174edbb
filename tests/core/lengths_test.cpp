// Every handler leaves EIP past exactly its own bytes (or at its target): one instruction
// of each form from a fresh machine, between NOPs, run with the NOP before it and one
// after it. That NOP is fetched where the handler said it left EIP, so a handler whose
// stored and returned EIP differ shows (the NOP before takes the loop's first look at its
// stop conditions, which reads EIP back).
#include "fixture.h"

namespace zavik::test {
namespace {

// Where the instruction starts: after one NOP.
constexpr uint32_t Start = CodeStart + 1;

struct LengthCase {
  const char* name;
  std::string code;
  uint32_t after;  // EIP after the instruction, from Start
  RegValues in = {};
};

TEST(Lengths, EachInstructionLeavesEipPastItsBytes) {
  const uint32_t data = 0x100;  // an operand address inside data memory
  const LengthCase cases[] = {
      {"test r/m32, imm32", Code({0xF7, 0xC1}) + Le32(0xFF), 6},
      {"test r/m8, imm8", Code({0xF6, 0xC1, 0x0F}), 3},
      {"test [disp32], imm32", Code({0xF7, 0x05}) + Le32(data) + Le32(1), 10},
      {"not r/m32", Code({0xF7, 0xD1}), 2},
      {"neg [base]", Code({0xF7, 0x18}), 2, {{EAX, data}}},
      {"imul r32, r/m32, imm8", Code({0x6B, 0xC1, 0x03}), 3},
      {"imul r32, r/m32, imm32", Code({0x69, 0xC1}) + Le32(3), 6},
      {"imul r32, r/m32", Code({0x0F, 0xAF, 0xC1}), 3},
      {"test r/m32, r32", Code({0x85, 0xC8}), 2},
      {"test eax, imm32", Code({0xA9}) + Le32(1), 5},
      {"test al, imm8", Code({0xA8, 1}), 2},
      {"xchg r/m32, r32", Code({0x87, 0xC8}), 2},
      {"xchg eax, ecx", Code({0x91}), 1},
      {"mov eax, [moffs32]", Code({0xA1}) + Le32(data), 5},
      {"mov [moffs32], al", Code({0xA2}) + Le32(data), 5},
      {"mov r/m16, sreg", Code({0x8C, 0xD8}), 2},
      {"mov sreg, r/m16", Code({0x8E, 0xD8}), 2, {{EAX, 15}}},
      {"cwde", Code({0x98}), 1},
      {"cdq", Code({0x99}), 1},
      {"push imm32", Code({0x68}) + Le32(7), 5},
      {"push imm8", Code({0x6A, 7}), 2},
      {"pop [base+disp8]", Code({0x8F, 0x40, 0x04}), 3, {{EAX, data}}},
      {"pushad", Code({0x60}), 1},
      {"pushfd", Code({0x9C}), 1},
      {"push ds", Code({0x1E}), 1},
      {"leave", Code({0xC9}), 1, {{EBP, 0x800}}},
      {"setz r/m8", Code({0x0F, 0x94, 0xC0}), 3},
      {"setz [disp32]", Code({0x0F, 0x94, 0x05}) + Le32(data), 7},
      {"loop taken", Code({0xE2, 0x10}), 2 + 0x10, {{ECX, 2}}},
      {"loop ends", Code({0xE2, 0x10}), 2, {{ECX, 1}}},
      {"loope not taken", Code({0xE1, 0x10}), 2, {{ECX, 5}}},
      {"jecxz taken", Code({0xE3, 0x08}), 2 + 8, {{ECX, 0}}},
      {"jecxz not taken", Code({0xE3, 0x08}), 2, {{ECX, 1}}},
      {"jmp far", Code({0xEA}) + Le32(Start + 0x40) + Code({0x07, 0x00}), 0x40},
      {"jmp r/m32", Code({0xFF, 0xE0}), 0x30, {{EAX, Start + 0x30}}},
      {"call r/m32", Code({0xFF, 0xD0}), 0x30, {{EAX, Start + 0x30}}},
      {"inc [base]", Code({0xFF, 0x00}), 2, {{EAX, data}}},
      {"push [base]", Code({0xFF, 0x30}), 2, {{EAX, data}}},
      {"add r/m32, imm8 (general: 16-bit)", Code({0x66, 0x83, 0xC0, 0x01}), 4},
      {"mov [base], imm16 (general: 16-bit)", Code({0x66, 0xC7, 0x00, 0x34, 0x12}), 5, {{EAX, data}}},
      {"shl r/m16, imm8 (general: 16-bit)", Code({0x66, 0xC1, 0xE0, 0x02}), 4},
      {"shl r/m32, 0 (general)", Code({0x66, 0xD1, 0xE0}), 3},
      {"or r16, [base] (general: 16-bit)", Code({0x66, 0x0B, 0x00}), 3, {{EAX, data}}},
      {"mov r16, [base] (general: 16-bit)", Code({0x66, 0x8B, 0x00}), 3, {{EAX, data}}},
      {"stosb", Code({0xAA}), 1, {{EDI, data}}},
      {"rep stosb", Code({0xF3, 0xAA}), 2, {{EDI, data}, {ECX, 1}}},
      {"lodsd", Code({0xAD}), 1, {{ESI, data}}},
      {"in al, dx", Code({0xEC}), 1},
      {"clc", Code({0xF8}), 1},
  };
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(c.name);
    Machine1 t("\x90" + c.code + std::string(0x60, '\x90'));
    t.SetReg(ESP, 0x1000);
    for (auto [r, v] : c.in) t.SetReg(r, v);
    // Prefixes run as instructions of their own: one step for each, one for the rest.
    long steps = 1;
    for (char b : c.code) {
      const auto byte = static_cast<uint8_t>(b);
      if (byte != 0x66 && byte != 0xF3) break;
      ++steps;
    }
    t.Run(1 + steps + 1);
    EXPECT_EQ(t.cpu().EIP, Start + c.after + 1);
    EXPECT_TRUE(t.p().con.Check1[TEmu]) << t.rig.LogText();
    EXPECT_FALSE(t.p().Ended()) << t.p().EndReason();
  }
}

}  // namespace
}  // namespace zavik::test
