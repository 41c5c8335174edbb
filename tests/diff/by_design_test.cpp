// The encodings the differential test leaves out because the player means something else
// by them than the processor (encodings.cpp, Exclusions): the player's own meaning, checked
// on the player alone, one row each.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "player_cpu.h"

namespace zavik::diff {
namespace {

// The order is the processor's register numbering, which is also the index into CpuState::regs.
enum { EAXr, ECXr, EDXr, EBXr, ESPr, EBPr, ESIr, EDIr };

// Copying the bytes allows any offset, aligned or not. They are taken in the host's byte order, so
// the expected values suppose a little-endian host.
uint32_t Dword(const uint8_t* data, uint32_t at) {
  uint32_t v;
  std::memcpy(&v, data + at, 4);
  return v;
}
void SetDword(uint8_t* data, uint32_t at, uint32_t v) { std::memcpy(data + at, &v, 4); }

// `before` is the state after the row's setup. `data` points into the player's live memory and is
// no copy, so a check must read it before the next row clears that memory.
struct Outcome {
  CpuState before, after;
  const uint8_t* data;
  std::string problem;  // empty, or how the player stopped or ended
};

// `bytes` must be exactly one instruction, because its size also sets the address at which the run
// stops. `setup` changes the starting registers and data memory, and `check` judges the result.
struct Row {
  const char* rule;
  std::vector<uint8_t> bytes;
  std::function<void(CpuState&, uint8_t*)> setup;
  std::function<void(const Outcome&)> check;
};

const Row Rows[] = {
    {"POP r/m32 with an ESP-based address uses the ESP of before the pop", {0x8F, 0x44, 0x24, 0x04},
     [](CpuState& s, uint8_t* d) {
       s.regs[ESPr] = 0x1000;
       SetDword(d, 0x1000, 0xAABBCCDD);
     },
     [](const Outcome& r) {
       // The player stores to 0x1000 + 4 = 0x1004. A processor would add the 4 to the popped ESP
       // and store to 0x1008.
       EXPECT_EQ(Dword(r.data, 0x1004), 0xAABBCCDDu);
       EXPECT_EQ(r.after.regs[ESPr], 0x1004u);
     }},
    {"IDIV divides EAX alone (EDX 0 or -1 only tells it is allowed)", {0xF7, 0xF9},
     [](CpuState& s, uint8_t*) {
       s.regs[EAXr] = 7;
       s.regs[EDXr] = 0xFFFFFFFF;
       s.regs[ECXr] = 2;
     },
     [](const Outcome& r) {
       // 7 / 2 is 3 remainder 1. A processor would divide the pair EDX:EAX, here -4294967289, and
       // get -2147483644 remainder -1.
       EXPECT_EQ(r.after.regs[EAXr], 3u);
       EXPECT_EQ(r.after.regs[EDXr], 1u);
     }},
    {"INC r32 under 66 increments the whole register", {0x66, 0x40},
     [](CpuState& s, uint8_t*) { s.regs[EAXr] = 0xFFFF; },
     [](const Outcome& r) { EXPECT_EQ(r.after.regs[EAXr], 0x10000u); }},
    {"CWDE under 66 is still CWDE", {0x66, 0x98}, [](CpuState& s, uint8_t*) { s.regs[EAXr] = 0x8000; },
     [](const Outcome& r) { EXPECT_EQ(r.after.regs[EAXr], 0xFFFF8000u); }},
    {"CDQ under 66 sets all of EDX", {0x66, 0x99},
     [](CpuState& s, uint8_t*) {
       // The sign must come from bit 31 of EAX. The 16-bit form would take it from AX, which is 0
       // here, and leave EDX at 0x12340000.
       s.regs[EAXr] = 0x80000000;
       s.regs[EDXr] = 0x12345678;
     },
     [](const Outcome& r) { EXPECT_EQ(r.after.regs[EDXr], 0xFFFFFFFFu); }},
    {"MOVZX under 66 writes the whole register", {0x66, 0x0F, 0xB6, 0x03},
     [](CpuState& s, uint8_t* d) {
       // With the register full of ones, a 16-bit write would show as 0xFFFF0080 instead of 0x80.
       s.regs[EAXr] = 0xFFFFFFFF;
       s.regs[EBXr] = 0x200;
       d[0x200] = 0x80;
     },
     [](const Outcome& r) { EXPECT_EQ(r.after.regs[EAXr], 0x80u); }},
    {"PUSH imm32 under 66 pushes a doubleword", {0x66, 0x68, 0x44, 0x33, 0x22, 0x11},
     [](CpuState& s, uint8_t*) { s.regs[ESPr] = 0x1000; },
     [](const Outcome& r) {
       // ESP falls by four, 0x1000 to 0xFFC, and all four immediate bytes are consumed, so the
       // length is 1 + 1 + 4 = 6. A processor would take two immediate bytes and push a word.
       EXPECT_EQ(r.after.regs[ESPr], 0xFFCu);
       EXPECT_EQ(Dword(r.data, 0xFFC), 0x11223344u);
       EXPECT_EQ(r.after.eip, r.before.eip + 6);
     }},
    {"Shift group /6 changes nothing", {0xD1, 0xF0},
     [](CpuState& s, uint8_t*) {
       // Both end bits are set, so a shift by one in either direction would change EAX and set CF,
       // which starts clear in 0x7202.
       s.regs[EAXr] = 0x80000001;
       s.eflags = 0x7202;
     },
     [](const Outcome& r) {
       EXPECT_EQ(r.after.regs[EAXr], 0x80000001u);
       EXPECT_EQ(r.after.eflags, 0x7202u);
     }},
    {"A repeat prefix before a segment prefix is ignored: one element, ECX kept", {0xF3, 0x2E, 0xA4},
     [](CpuState& s, uint8_t*) {
       s.regs[ECXr] = 3;
       s.regs[ESIr] = CodeBase;
       s.regs[EDIr] = 0x300;
     },
     [](const Outcome& r) {
       EXPECT_EQ(r.after.regs[ECXr], 3u);
       EXPECT_EQ(r.data[0x300], 0xF3);  // the first code byte, read through CS
       // A second element would have copied the byte 0x2E to this place; the cleared memory shows
       // that there was none.
       EXPECT_EQ(r.data[0x301], 0x00);
       EXPECT_EQ(r.after.regs[EDIr], 0x301u);
     }},
    {"A CS override reads code memory", {0x2E, 0x8B, 0x03},
     [](CpuState& s, uint8_t*) { s.regs[EBXr] = CodeBase; },
     [](const Outcome& r) { EXPECT_EQ(r.after.regs[EAXr], 0x00038B2Eu); }},
    {"A store through GS is dropped without a message", {0x65, 0x89, 0x03},
     [](CpuState& s, uint8_t* d) {
       s.regs[EBXr] = 0x200;
       s.regs[EAXr] = 0x12345678;
       // The marker makes a store visible: it must still be there afterwards.
       SetDword(d, 0x200, 0xCAFEBABE);
     },
     [](const Outcome& r) {
       EXPECT_EQ(Dword(r.data, 0x200), 0xCAFEBABEu);
       EXPECT_EQ(r.problem, "");
     }},
    {"MOV r/m32, DS stores the whole selector doubleword", {0x8C, 0x1B},
     [](CpuState& s, uint8_t* d) {
       s.regs[EBXr] = 0x200;
       // Starting from all ones, a 16-bit store would leave 0xFFFF000F, so reading 15 proves that
       // the upper half was written too.
       SetDword(d, 0x200, 0xFFFFFFFF);
     },
     [](const Outcome& r) { EXPECT_EQ(Dword(r.data, 0x200), 15u); }},
    {"LEA with a register operand loads the register's number", {0x8D, 0xC3}, [](CpuState&, uint8_t*) {},
     [](const Outcome& r) { EXPECT_EQ(r.after.regs[EAXr], 3u); }},
    {"DIV with a quotient of 2^32 or more logs, pauses and changes no register", {0xF7, 0xF1},
     [](CpuState& s, uint8_t*) {
       // The dividend is 5 * 2^32 + 1. Halved, it needs more than 32 bits, as it does whenever EDX
       // is not below the divisor.
       s.regs[EDXr] = 5;
       s.regs[EAXr] = 1;
       s.regs[ECXr] = 2;
     },
     [](const Outcome& r) {
       // The text is searched letter for letter, so it has to follow the wording of the player's
       // own message.
       EXPECT_NE(r.problem.find("DIV Error: Opration Overflow"), std::string::npos) << r.problem;
       EXPECT_EQ(r.after.regs, r.before.regs);
     }},
    {"DIV by zero logs, pauses and changes no register", {0xF7, 0xF1},
     [](CpuState& s, uint8_t*) { s.regs[ECXr] = 0; },
     [](const Outcome& r) {
       EXPECT_NE(r.problem.find("DIV Error: Opration is 0."), std::string::npos) << r.problem;
       EXPECT_EQ(r.after.regs, r.before.regs);
     }},
    {"IDIV of -2^31 by -1 logs, pauses and changes no register", {0xF7, 0xF9},
     [](CpuState& s, uint8_t*) {
       // EDX repeats the sign of EAX, so the dividend is -2^31 read either way. The quotient +2^31
       // is one more than a signed doubleword holds.
       s.regs[EAXr] = 0x80000000;
       s.regs[EDXr] = 0xFFFFFFFF;
       s.regs[ECXr] = 0xFFFFFFFF;
     },
     [](const Outcome& r) {
       EXPECT_NE(r.problem.find("DIV Error: Opration Overflow"), std::string::npos) << r.problem;
       EXPECT_EQ(r.after.regs, r.before.regs);
     }},
    {"Byte DIV with a quotient above 255 logs and still writes AX", {0xF6, 0xF1},
     [](CpuState& s, uint8_t*) {
       // 0x1000 / 1 does not fit in AL. A processor would fault here, while the player lets the
       // quotient's upper bits run into AH.
       s.regs[EAXr] = 0x1000;
       s.regs[ECXr] = 1;
     },
     [](const Outcome& r) {
       EXPECT_NE(r.problem.find("DIV Error: Opration Overflow"), std::string::npos) << r.problem;
       EXPECT_EQ(r.after.regs[EAXr], 0x1000u);  // (remainder 0 << 8) | quotient 0x1000
     }},
    {"HLT goes on with the next instruction", {0xF4}, [](CpuState&, uint8_t*) {},
     [](const Outcome& r) {
       EXPECT_EQ(r.after.eip, r.before.eip + 1);
       EXPECT_EQ(r.problem, "");
     }},
    {"INT3 is a debugger stop", {0xCC}, [](CpuState&, uint8_t*) {},
     [](const Outcome& r) {
       EXPECT_NE(r.problem.find("DEBUG Opration."), std::string::npos) << r.problem;
       // When the stop is reported, EIP is already past the one-byte instruction.
       EXPECT_EQ(r.after.eip, r.before.eip + 1);
     }},
    {"Port input reads all ones", {0xED}, [](CpuState& s, uint8_t*) { s.regs[EAXr] = 0; },
     [](const Outcome& r) { EXPECT_EQ(r.after.regs[EAXr], 0xFFFFFFFFu); }},
    {"A parity condition ends the program", {0x7A, 0x00}, [](CpuState&, uint8_t*) {},
     [](const Outcome& r) { EXPECT_NE(r.problem.find("ended at once"), std::string::npos) << r.problem; }},
    {"The address-size prefix ends the program", {0x67, 0x8B, 0x00}, [](CpuState&, uint8_t*) {},
     [](const Outcome& r) { EXPECT_NE(r.problem.find("ended at once"), std::string::npos) << r.problem; }},
};

// One player serves all the rows, so memory, code and registers are set anew for each of them and
// no row depends on the one before.
TEST(ByDesign, ThePlayersOwnMeaning) {
  PlayerCpu cpu;
  for (const Row& row : Rows) {
    SCOPED_TRACE(row.rule);
    // Rows count on untouched memory reading as zero, as the repeat prefix row does at 0x301.
    std::memset(cpu.Data(), 0, DataSize);
    Outcome r;
    // Set before the row's setup runs, so that a row can still choose its own flags. The direction
    // flag is clear in this value, so strings run upward.
    r.before.eflags = 0x7202;
    row.setup(r.before, cpu.Data());
    cpu.SetCode(row.bytes.data(), row.bytes.size(), r.before.eip);
    cpu.SetState(r.before);
    // The stop address is the first byte after the code, so a row runs one instruction and no
    // more.
    r.problem = cpu.Run(r.before.eip + static_cast<uint32_t>(row.bytes.size()));
    r.after = cpu.State();
    r.data = cpu.Data();
    row.check(r);
  }
}

}  // namespace
}  // namespace zavik::diff
