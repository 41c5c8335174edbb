// The data symbols named after an instruction's absolute memory operands.
#include <gtest/gtest.h>

#include <sstream>

#include "debugger/operand_symbols.h"

namespace zavik {
namespace {

// Runs a table of instruction texts through OperandSymbols, each against a fresh symbol table of
// two data symbols and one code symbol, and compares the whole returned string.
struct Case {
  const char* name;
  const char* text;
  // Empty when no operand gets a name; two names are joined by ", ".
  const char* symbols;
};

// GoogleTest finds this by argument-dependent lookup, so a failure prints the row's name instead
// of its raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class OperandSymbolsOf : public testing::TestWithParam<Case> {};

TEST_P(OperandSymbolsOf, AnInstruction) {
  SymbolTable table;
  std::istringstream nm("0000002c B counter\n00000018 D seed\n00000100 T main\n");
  table.ReadNmList(nm);
  EXPECT_EQ(OperandSymbols(GetParam().text, table), GetParam().symbols);
}

// Offsets are hexadecimal from the nearest data symbol at or below: 0x100 is main's own address,
// but main is code, so the result counts from counter, 0x100 - 0x2c = 0xd4. Row names become test
// names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, OperandSymbolsOf,
    testing::Values(Case{"Load", "mov eax, [0x2c]", "counter"}, Case{"Store", "mov [0x18], eax", "seed"},
                    Case{"InsideASymbol", "mov eax, [0x1a]", "seed+0x2"},
                    Case{"SegmentOverride", "mov eax, ds:[0x2c]", "counter"},
                    Case{"Both", "mov [0x18], [0x2c]", "seed, counter"},
                    Case{"BelowEverySymbol", "mov eax, [0x4]", ""}, Case{"ThroughARegister", "mov eax, [ebx+0x2c]", ""},
                    Case{"AnImmediate", "mov eax, 0x2c", ""}, Case{"CodeSymbolsAreNotData", "mov eax, [0x100]", "counter+0xd4"},
                    Case{"Unclosed", "mov eax, [0x2c", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zavik
