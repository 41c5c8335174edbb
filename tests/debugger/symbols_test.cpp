// Symbol files: the nm list the C SDK writes, the map NASM writes, and the names shown
// for addresses.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <ostream>

#include "debugger/symbols.h"
#include "support/testkit.h"

namespace zavik {
namespace {

// A C image's list: code and data symbols share addresses, absolute and undefined ones
// name no offset.
constexpr const char* NmList =
    "00000000 T _start\n"
    "00000000 D init_list\n"
    "00000000 t zavik_entry\n"
    "00000010 a zavik_stack_size\n"
    "         U missing\n"
    "00000020 T main\n"
    "00000040 b counter\n"
    "00000048 t helper\n";

// Cut from a map NASM writes for an SDK program.
constexpr const char* NasmMap =
    "\n- NASM Map file ---------------------------------------------------------------\n\n"
    "-- Sections (summary) ---------------------------------------------------------\n\n"
    "Vstart            Start             Stop              Length    Class     Name\n"
    "               0                 0                54  00000054  progbits  .text\n\n"
    "-- Symbols --------------------------------------------------------------------\n\n"
    "---- No Section ---------------------------------------------------------------\n\n"
    "Value     Name\n"
    "00000380  zavik_data_bytes\n\n"
    "---- Section .text ------------------------------------------------------------\n\n"
    "Real              Virtual           Name\n"
    "               0                 0  zavik_image_begin\n"
    "              2E                2E  main\n"
    "              40                40  ..@12.skip\n"
    "              44                44  main.loop\n\n"
    "---- Section .data ------------------------------------------------------------\n\n"
    "Real              Virtual           Name\n"
    "              54                 0  zavik_data_begin\n"
    "              54                 0  init_list\n"
    "             144                F0  message\n";

// Parses from memory with the reader the caller picks; telling the two forms apart by content is
// Load's work and is tested further down.
SymbolTable Read(const char* text, bool map) {
  SymbolTable t;
  std::istringstream in(text);
  if (map)
    t.ReadNasmMap(in);
  else
    t.ReadNmList(in);
  return t;
}

struct DescribeCase {
  const char* name;
  bool map;
  uint32_t address;
  SymbolSpace space;
  const char* expected;
};

// Printed by its name (the test's name and listing show no bytes).
void PrintTo(const DescribeCase& c, std::ostream* out) { *out << c.name; }

class Describe : public testing::TestWithParam<DescribeCase> {};

// The name is that of the closest symbol in the same space at or below the address, with the
// distance added in hexadecimal unless it is zero. With the nm list, 0x3C lies 0x1C past main at
// 0x20 and gives "main+0x1c".
TEST_P(Describe, NamesTheNearestSymbolAtOrBelow) {
  const auto& c = GetParam();
  EXPECT_EQ(Read(c.map ? NasmMap : NmList, c.map).Describe(c.address, c.space), c.expected);
}

constexpr SymbolSpace Code = SymbolSpace::Code;
constexpr SymbolSpace Data = SymbolSpace::Data;

INSTANTIATE_TEST_SUITE_P(
    Symbols, Describe,
    testing::Values(DescribeCase{"NmExact", false, 0x20, Code, "main"},
                    DescribeCase{"NmOffset", false, 0x3C, Code, "main+0x1c"},
                    DescribeCase{"NmOwnNameBeforeSdkName", false, 0x4, Code, "_start+0x4"},
                    DescribeCase{"NmLocalFunction", false, 0x50, Code, "helper+0x8"},
                    DescribeCase{"NmDataApartFromCode", false, 0x44, Data, "counter+0x4"},
                    DescribeCase{"NmDataAtZero", false, 0x0, Data, "init_list"},
                    DescribeCase{"NmAbsoluteIsNoOffset", false, 0x10, Code, "_start+0x10"},
                    DescribeCase{"MapCode", true, 0x30, Code, "main+0x2"},
                    DescribeCase{"MapLocalLabel", true, 0x46, Code, "main.loop+0x2"},
                    DescribeCase{"MapMacroLocalSkipped", true, 0x41, Code, "main+0x13"},
                    DescribeCase{"MapSdkNameGivesWay", true, 0x0, Data, "init_list"},
                    DescribeCase{"MapDataVirtual", true, 0xF4, Data, "message+0x4"},
                    DescribeCase{"MapConstantsIgnored", true, 0x380, Data, "message+0x290"}),
    [](const testing::TestParamInfo<DescribeCase>& info) { return std::string(info.param.name); });

TEST(Symbols, DataAddressesResolveDataSymbols) {
  SymbolTable t = Read(NmList, false);
  // counter is at 0x40 in the data space, and the offset adds 4. main exists only as code, so the
  // same lookup finds nothing for it.
  EXPECT_EQ(ParseAddress("counter+4", t, SymbolSpace::Data), 0x44u);
  EXPECT_EQ(ParseAddress("main", t, SymbolSpace::Data), std::nullopt);
}

// Three ways to have no name: an address one below the only symbol, the symbol's exact address in
// the other space, and an empty table.
TEST(Symbols, AnAddressBelowEverySymbolHasNoName) {
  SymbolTable t;
  t.Add({"late", 0x100, SymbolSpace::Code});
  EXPECT_EQ(t.Describe(0xFF), "");
  EXPECT_EQ(t.Describe(0x100, SymbolSpace::Data), "");
  EXPECT_EQ(SymbolTable{}.Describe(0), "");
}

// std::nullopt as the expected value means that the text must be refused.
struct AddressCase {
  const char* name;
  const char* text;
  std::optional<uint32_t> expected;
};

// Printed by its name (the test's name and listing show no bytes).
void PrintTo(const AddressCase& c, std::ostream* out) { *out << c.name; }

class Address : public testing::TestWithParam<AddressCase> {};

// Without the extra symbol "add" would read as the number 0xADD; with it the symbol's address 0x60
// must win.
TEST_P(Address, ResolvesSymbolsOffsetsAndNumbers) {
  SymbolTable t = Read(NmList, false);
  t.Add({"add", 0x60, SymbolSpace::Code});  // spelt like a hexadecimal number
  EXPECT_EQ(ParseAddress(GetParam().text, t), GetParam().expected);
}

// Bare numbers are hexadecimal, but an offset after a symbol is decimal unless prefixed: main+16
// and main+0x10 are both 0x30. 0x100000000 is one more than 32 bits can hold and is refused, not
// cut down to 0.
INSTANTIATE_TEST_SUITE_P(
    Symbols, Address,
    testing::Values(AddressCase{"Symbol", "main", 0x20}, AddressCase{"SymbolPlusHex", "main+0x10", 0x30},
                    AddressCase{"SymbolPlusDecimal", "main+16", 0x30},
                    AddressCase{"CodeBeforeData", "_start", 0x0},
                    AddressCase{"DataSymbolIsNoCodeAddress", "counter", std::nullopt},
                    AddressCase{"SymbolWinsOverNumber", "add", 0x60},
                    AddressCase{"PrefixedHex", "0x2E", 0x2E}, AddressCase{"BareHexAsLogged", "0000002E", 0x2E},
                    AddressCase{"UnknownName", "nosuch", std::nullopt},
                    AddressCase{"UnknownNamePlus", "nosuch+4", std::nullopt},
                    AddressCase{"BadOffset", "main+zz", std::nullopt},
                    AddressCase{"Above32Bits", "0x100000000", std::nullopt}, AddressCase{"Empty", "", std::nullopt}),
    [](const testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

class SymbolFiles : public testing::Test {
 protected:
  std::filesystem::path dir = test::TempDir("symbols");
  // The stream is a temporary, so the file is flushed and closed when the statement ends and can
  // be read right after the call.
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
};

// The files appear one after another: no symbol file gives no result, then the map is found, then
// the list takes precedence although the map is still there.
TEST_F(SymbolFiles, FoundBesideTheImageSymFirst) {
  Write("app.bin", "");
  EXPECT_FALSE(SymbolFileBeside(dir / "app.bin"));
  Write("app.map", NasmMap);
  EXPECT_EQ(SymbolFileBeside(dir / "app.bin"), dir / "app.map");
  Write("app.sym", NmList);
  EXPECT_EQ(SymbolFileBeside(dir / "app.bin"), dir / "app.sym");
  std::filesystem::create_directory(dir / "dir.sym");
  EXPECT_FALSE(SymbolFileBeside(dir / "dir.bin")) << "a folder is no symbol file";
}

// Both files end in .txt, so the name gives no hint and only the contents can decide which reader
// is used.
TEST_F(SymbolFiles, LoadTellsTheFormFromTheContents) {
  Write("a.txt", NasmMap);
  Write("b.txt", NmList);
  SymbolTable t;
  EXPECT_EQ(t.Load(dir / "a.txt"), "");
  // 0xF0 is message's virtual offset, so a correct answer shows that the map reader ran.
  EXPECT_EQ(t.Describe(0xF0, SymbolSpace::Data), "message");
  SymbolTable u;
  EXPECT_EQ(u.Load(dir / "b.txt"), "");
  EXPECT_EQ(u.Describe(0x21), "main+0x1");
}

// The symbol added beforehand shows whether a failed load touches the table. The three failures
// are a file without a symbol line, a file that does not exist and a folder.
TEST_F(SymbolFiles, LoadRefusesWhatIsNoSymbolFile) {
  Write("empty.sym", "garbage\n\x01\x02\n");
  SymbolTable t;
  t.Add({"kept", 4, SymbolSpace::Code});
  EXPECT_NE(t.Load(dir / "empty.sym"), "");
  EXPECT_NE(t.Load(dir / "absent.sym"), "");
  EXPECT_NE(t.Load(dir), "");
  EXPECT_EQ(t.Describe(4), "kept") << "a failed load changed the table";
}


// A list read in one go (in any order, and large) comes out as one Add after another would
// leave it: by space and address, the application's names before the SDK's at one address,
// and otherwise in the order read, after the names the table held already.
TEST(Symbols, AListReadInOneGoIsOrderedAsAddsWouldOrderIt) {
  std::string list;
  // Counts from 2999 down to 0; the test comes before the decrement, so the unsigned counter ends
  // the loop without a round at a wrapped value.
  for (uint32_t i = 3000; i-- > 0;) {
    char line[64];
    // Halving puts two numbers on each address, in both spaces: 39 and 38 both land on 19, which
    // is 0x13. As the list runs downwards, 39 is read first.
    std::snprintf(line, sizeof line, "%08x T f%u\n%08x D d%u\n", i / 2, i, i / 2, i);
    list += line;
  }
  // zavik_entry is read before late but belongs to the SDK, so at 0x10 it must still end up behind
  // it.
  list += "00000010 T zavik_entry\n00000010 T late\n";
  SymbolTable added;
  // Both tables start with the same symbol, which shares its address with several from the list,
  // so the order against names already held is compared as well.
  added.Add({"held", 0x10, SymbolSpace::Code});
  SymbolTable read;
  read.Add({"held", 0x10, SymbolSpace::Code});
  std::istringstream in(list);
  read.ReadNmList(in);
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    char type = 0;
    char name[32] = {};
    unsigned address = 0;
    // The width of 31 leaves room for the closing zero in `name`, and a count of 3 makes sure that
    // no field was left at its initial value.
    ASSERT_EQ(std::sscanf(line.c_str(), "%x %c %31s", &address, &type, name), 3);
    added.Add({name, address, type == 'T' ? SymbolSpace::Code : SymbolSpace::Data});
  }
  // The sizes must agree first, since the loop below uses one index for both tables.
  ASSERT_EQ(read.Symbols().size(), added.Symbols().size());
  for (size_t i = 0; i < read.Symbols().size(); ++i) {
    const Symbol& a = read.Symbols()[i];
    const Symbol& b = added.Symbols()[i];
    ASSERT_TRUE(a.name == b.name && a.address == b.address && a.space == b.space) << "at " << i << ": " << a.name;
  }
  // The held symbol stays ahead of f33 and f32, which the list puts at the same address.
  EXPECT_EQ(read.Describe(0x10), "held");
  EXPECT_EQ(read.Describe(0x13, SymbolSpace::Data), "d39");  // the first read of the two at 0x13
}

}  // namespace
}  // namespace zavik
