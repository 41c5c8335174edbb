// The images zavik_c_app links in the profile layout: the header, the flat placement of
// .text and .data (file offset = address), the heap only where malloc is linked, and an
// ELF with its DWARF beside the image.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/native_compare.h"
#include "zavik_symbols.h"

namespace zavik {
namespace {

uint32_t Dword(const std::string& bytes, size_t offset) {
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

// One section of the ELF file as bytes (objcopy -j).
std::string Section(const std::string& elf, const std::string& name) {
  const std::string out = test::TempDir("section") + "/section.bin";
  const test::ProgramRun r = test::RunCommand("objcopy -O binary -j " + name + " " + test::ShellQuoted(elf) + " " +
                                              test::ShellQuoted(out));
  EXPECT_EQ(r.status, 0) << r.output;
  return test::Slurp(out);
}

TEST(CImageLayout, FlatWithTheDataImageAtTheDataBase) {
  const std::string base = std::string(GUEST_DIR) + "/libc_cases_O0";
  const std::string image = test::Slurp(base + ".bin");
  const sdk::Symbols syms(base + ".sym");
  ASSERT_GE(image.size(), 28u);
  EXPECT_EQ(image.substr(8, 8), std::string("KEMEZvP\x01"));
  const uint32_t dataBase = Dword(image, 24);
  EXPECT_EQ(dataBase, syms.Find("zavik_data_load").value());
  EXPECT_EQ(dataBase % 0x1000, 0u);

  const std::string text = Section(base + ".elf", ".text");
  ASSERT_FALSE(text.empty());
  EXPECT_GE(dataBase, text.size()) << "the data base lies past the code";
  EXPECT_EQ(image.substr(0, text.size()), text) << "the code at its addresses";
  const std::string data = Section(base + ".elf", ".data");
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(image.substr(dataBase), data) << "the data image at the data base, the file's end";
  EXPECT_EQ(Dword(image, dataBase), 0x04u) << "the start-up's LibraryInit list first";

  // The first data size part is the end of .bss, with malloc's heap (HEAP 0x20000) in it.
  const uint32_t bssEnd = Dword(image, 16);
  EXPECT_EQ(bssEnd, syms.Find("zavik_data_size").value());
  const uint32_t heapStart = syms.Find("zavik_heap_start").value(), heapEnd = syms.Find("zavik_heap_end").value();
  EXPECT_EQ(heapEnd - heapStart, 0x20000u);
  EXPECT_EQ(heapStart % 8, 0u);
  EXPECT_LE(heapEnd, bssEnd);
  EXPECT_GE(heapStart, dataBase + data.size());
  EXPECT_EQ(Dword(image, 20), 0x8000u) << "the stack size";
}

TEST(CImageLayout, NoHeapWithoutMalloc) {
  const sdk::Symbols syms(std::string(GUEST_DIR) + "/libc_assert_O2.sym");
  EXPECT_FALSE(syms.Find("malloc").has_value());
  EXPECT_EQ(syms.Find("zavik_heap_start").value(), syms.Find("zavik_heap_end").value());
}

TEST(CImageLayout, TheElfCarriesDwarfAndTwoSeparateSegments) {
  const std::string elf = std::string(GUEST_DIR) + "/libc_cases_O0.elf";
  const test::ProgramRun sections = test::RunCommand("readelf -SW " + test::ShellQuoted(elf));
  ASSERT_EQ(sections.status, 0);
  EXPECT_NE(sections.output.find(".debug_info"), std::string::npos);
  EXPECT_NE(sections.output.find(".debug_line"), std::string::npos);
  // The line table names the test's own source: addresses map to lines.
  const test::ProgramRun lines = test::RunCommand("objdump --dwarf=decodedline " + test::ShellQuoted(elf));
  EXPECT_NE(lines.output.find("libc_cases.c"), std::string::npos);
  const test::ProgramRun segments = test::RunCommand("readelf -lW " + test::ShellQuoted(elf) + " | grep -c ' LOAD '");
  EXPECT_EQ(segments.output, "2\n") << "code and data, not overlapping";
}

}  // namespace
}  // namespace zavik
