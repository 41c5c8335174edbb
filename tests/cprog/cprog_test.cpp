// C programs built with the SDK run in the player and give the same result words as the
// same source built natively. Long runs go through the bare instruction loop: the tick's
// watchdog would end a program that opens no window.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include "core/cpu.h"
#include "support/testkit.h"
#include "zavik_symbols.h"

extern "C" {
void workload_crc32(uint32_t* out);
void workload_sort(uint32_t* out);
void workload_sieve(uint32_t* out);
void workload_format(uint32_t* out);
void workload_memory(uint32_t* out);
void workload_float(uint32_t* out);
}

namespace zavik::test {
namespace {

constexpr int ResultWords = 16;
constexpr uint32_t Done = 0x600DF00D;
constexpr int64_t InstructionLimit = 200'000'000;

struct Program {
  const char* name;
  void (*native)(uint32_t*);
};
constexpr Program Programs[] = {
    {"crc32", workload_crc32}, {"sort", workload_sort},     {"sieve", workload_sieve},
    {"format", workload_format}, {"memory", workload_memory}, {"float", workload_float},
};

std::string Path(const std::string& name, const std::string& ext) {
  return std::string(GUEST_DIR) + "/cprog_" + name + ext;
}

uint32_t Dword(const GuestMemory& mem, uint32_t at) {
  uint32_t v = 0;
  std::memcpy(&v, mem.data() + at, 4);
  return v;
}

// Runs the program until it has ended (AppExit) or waits in the start-up's final loop.
void RunToEnd(Rig& rig, uint32_t halt) {
  Player& p = rig.p();
  int64_t run = 0;
  while (!p.Ended() && p.cpu.EIP != halt && p.con.Check1[TEmu] && run < InstructionLimit) {
    rig.Instructions(1 << 20);
    run += 1 << 20;
  }
}

TEST(CPrograms, ResultsEqualTheNativeBuild) {
  for (const Program& prog : Programs) {
    SCOPED_TRACE(prog.name);
    const sdk::Symbols syms(Path(prog.name, ".sym"));
    const auto results = syms.Find("results");
    const auto halt = syms.Find("zavik_halt");
    ASSERT_TRUE(results && halt);
    Rig rig(Path(prog.name, ".bin"));
    RunToEnd(rig, *halt);
    Player& p = rig.p();
    EXPECT_TRUE(p.Ended() ? p.ExitStatus() == 0 : p.cpu.EIP == *halt) << "log:\n" << rig.LogText();
    EXPECT_TRUE(p.con.Log.Empty()) << rig.LogText();
    const GuestMemory& data = p.cpu.DataMemory;
    ASSERT_LE(*results + 4 * (ResultWords + 1), data.size);
    EXPECT_EQ(Dword(data, *results + 4 * ResultWords), Done) << "the workload did not finish";
    uint32_t native[ResultWords] = {};
    prog.native(native);
    for (int i = 0; i < ResultWords; ++i)
      EXPECT_EQ(Dword(data, *results + 4 * i), native[i]) << "result word " << i;
  }
}

TEST(CPrograms, KnownResults) {
  // The native build itself, against values that hold for any correct compiler.
  uint32_t sieve[ResultWords] = {};
  workload_sieve(sieve);
  EXPECT_EQ(sieve[0], 9592u);   // primes up to 100,000
  EXPECT_EQ(sieve[2], 99991u);  // the largest of them
  uint32_t sort[ResultWords] = {};
  workload_sort(sort);
  EXPECT_EQ(sort[0], 1u);  // sorted
}

TEST(CPrograms, FormatterSwitchIsAJumpTable) {
  std::ifstream in(Path("format", ".dis"));
  std::stringstream text;
  text << in.rdbuf();
  // jmp *table(,%reg,4): an indirect jump through a table in data memory.
  EXPECT_TRUE(std::regex_search(text.str(), std::regex(R"(jmp\s+\*0x[0-9a-f]+\(,%e[a-z]{2},4\))")))
      << "gcc compiled the formatter's switch without a jump table";
}

TEST(CPrograms, ImageHeaderAndDataImage) {
  // The start-up image: a jump over the header, "KEME" at 8, the data size parts at 16
  // and 20, and the data image (the start-up's lists first) right after the code.
  std::ifstream in(Path("sieve", ".bin"), std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(image.size(), 24u);
  EXPECT_EQ(static_cast<uint8_t>(image[0]), 0xE9);
  EXPECT_EQ(image.substr(8, 4), "KEME");
  const sdk::Symbols syms(Path("sieve", ".sym"));
  uint32_t dataSize = 0, stack = 0;
  std::memcpy(&dataSize, image.data() + 16, 4);
  std::memcpy(&stack, image.data() + 20, 4);
  EXPECT_EQ(dataSize, syms.Find("zavik_data_size").value());
  EXPECT_EQ(stack, 0x8000u);
  const uint32_t load = syms.Find("zavik_data_load").value();
  ASSERT_LT(load + 8, image.size());
  EXPECT_EQ(static_cast<uint8_t>(image[load]), 0x04);  // LibraryInit, the first list
  EXPECT_GT(syms.Find("composite").value(), 0u);       // no C object at data offset 0
}

// The loop carries EIP, the count and the trace slot from one instruction to the next in
// locals: a run of many instructions in one call must leave the machine exactly as the
// same instructions run one call each, which start from the stored state every time.
TEST(CPrograms, OneLongRunEqualsOneInstructionPerCall) {
  constexpr int Steps = 150'000;
  for (const Program& prog : Programs) {
    SCOPED_TRACE(prog.name);
    Rig whole(Path(prog.name, ".bin"));
    Rig stepped(Path(prog.name, ".bin"));
    whole.Instructions(Steps);
    for (int i = 0; i < Steps && !stepped.p().Ended(); ++i) stepped.Instructions(1);
    const Machine& a = whole.p().cpu;
    const Machine& b = stepped.p().cpu;
    EXPECT_EQ(a.EIP, b.EIP);
    EXPECT_EQ(a.InstrCount, b.InstrCount);
    EXPECT_EQ(a.Regs, b.Regs);
    EXPECT_EQ(a.SegRegs, b.SegRegs);
    EXPECT_EQ(a.EFLAGS, b.EFLAGS);
    EXPECT_EQ(a.EipTrace, b.EipTrace);
    EXPECT_EQ(a.EipTraceNext, b.EipTraceNext);
    EXPECT_TRUE(a.DataMemory.bytes == b.DataMemory.bytes);
  }
}

}  // namespace
}  // namespace zavik::test
