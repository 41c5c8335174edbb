/*
 * Turns a 32-bit i386 ELF file into a flat image indexed by load address, plus the addresses of
 * the functions in its .text section. ReadElfCode checks the header and collects the whole section
 * table before looking for .text; the image bytes then come from the program headers, and the
 * function addresses from the symbol table. Header and table fields are fetched through Field,
 * which yields nothing past the file's end, so damaged tables end in an error text and no result.
 */
#include "elf_image.h"

#include <algorithm>
#include <cstring>

namespace zavik::check {

namespace {

// The image begins at address 0, so even a tiny segment at a high address costs memory up to that
// address; this bounds it.
constexpr uint32_t MaxCodeBytes = uint32_t{1} << 30;

// One field of the file, little-endian; nothing when it lies past the end.
template <typename T>
std::optional<T> Field(std::span<const uint8_t> file, uint64_t offset) {
  // The first test keeps the subtraction from wrapping. In a 52 byte file, a four byte field at
  // offset 50 has 2 bytes left and is refused.
  if (offset > file.size() || file.size() - offset < sizeof(T)) return std::nullopt;
  T v{};
  std::memcpy(&v, file.data() + offset, sizeof(T));
  return v;
}

struct Section {
  uint32_t name = 0;
  uint32_t type = 0;
  uint32_t address = 0;
  uint32_t offset = 0;
  uint32_t size = 0;
  uint32_t link = 0;
  uint32_t entrySize = 0;
};

constexpr uint32_t SegmentLoad = 1;     // PT_LOAD
constexpr uint32_t SectionNoBits = 8;   // SHT_NOBITS
constexpr uint32_t SectionSymbols = 2;  // SHT_SYMTAB
constexpr uint8_t SymbolFunction = 2;   // STT_FUNC

// Picks seven fields from a 40 byte section header, passing over the flags, info and alignment at
// offsets 8, 28 and 32.
std::optional<Section> ReadSection(std::span<const uint8_t> file, uint64_t at) {
  const auto name = Field<uint32_t>(file, at), type = Field<uint32_t>(file, at + 4);
  const auto address = Field<uint32_t>(file, at + 12), offset = Field<uint32_t>(file, at + 16);
  const auto size = Field<uint32_t>(file, at + 20), link = Field<uint32_t>(file, at + 24);
  const auto entrySize = Field<uint32_t>(file, at + 36);
  if (!name || !type || !address || !offset || !size || !link || !entrySize) return std::nullopt;
  return Section{*name, *type, *address, *offset, *size, *link, *entrySize};
}

bool Inside(std::span<const uint8_t> file, const Section& s) {
  // A no-bits section occupies no space in the file, so its offset and size are not held against
  // it.
  return s.type == SectionNoBits || (s.offset <= file.size() && file.size() - s.offset >= s.size);
}

// The section's name from the section name table, empty when it cannot be read.
std::string NameOf(std::span<const uint8_t> file, const Section& names, const Section& s) {
  if (s.name >= names.size) return {};
  const uint64_t start = uint64_t{names.offset} + s.name;
  std::string name;
  // Inside accepts a no-bits name table of whatever size, so the end is also limited to the
  // file's.
  const uint64_t end = std::min<uint64_t>(uint64_t{names.offset} + names.size, file.size());
  for (uint64_t i = start; i < end && file[i] != 0; ++i)
    name.push_back(static_cast<char>(file[i]));
  return name;
}

// The function symbols of the symbol table that lie in the section with index `text`.
std::vector<uint32_t> FunctionStarts(std::span<const uint8_t> file, const Section& table, uint16_t text) {
  std::vector<uint32_t> starts;
  // A symbol takes 16 bytes; this also rules out an entry size of 0, with which the loop would
  // never advance.
  if (table.entrySize < 16) return starts;
  for (uint64_t at = table.offset; at + 16 <= uint64_t{table.offset} + table.size; at += table.entrySize) {
    const auto value = Field<uint32_t>(file, at + 4);
    const auto info = Field<uint8_t>(file, at + 12);
    const auto section = Field<uint16_t>(file, at + 14);
    // The low four bits of the info byte are the type and the high four the binding, so 0x12 is a
    // global function. Addresses keep the table's order, duplicates included.
    if (value && info && section && (*info & 0xF) == SymbolFunction && *section == text) starts.push_back(*value);
  }
  return starts;
}

// The loadable segments at their load addresses (p_paddr: the LMA, where objcopy puts a
// section in the flat image); nothing when one lies outside the file or past 1 GiB.
std::optional<std::vector<uint8_t>> LoadSegments(std::span<const uint8_t> file, std::string& error) {
  const auto tableOffset = Field<uint32_t>(file, 28);
  const auto entrySize = Field<uint16_t>(file, 42);
  const auto count = Field<uint16_t>(file, 44);
  if (!tableOffset || !entrySize || !count || *entrySize < 32) {
    error = "an ELF file without a readable program header table";
    return std::nullopt;
  }
  std::vector<uint8_t> image;
  for (uint16_t i = 0; i < *count; ++i) {
    const uint64_t at = uint64_t{*tableOffset} + uint64_t{i} * *entrySize;
    const auto type = Field<uint32_t>(file, at), offset = Field<uint32_t>(file, at + 4);
    const auto address = Field<uint32_t>(file, at + 12), size = Field<uint32_t>(file, at + 16);
    if (!type || !offset || !address || !size) {
      error = "an ELF file with a program header past its end";
      return std::nullopt;
    }
    // The size is the one in the file, so a segment of only zero-initialised data is skipped and
    // does not lengthen the image.
    if (*type != SegmentLoad || *size == 0) continue;
    if (uint64_t{*offset} + *size > file.size() || uint64_t{*address} + *size > MaxCodeBytes) {
      error = "an ELF file with a segment past its end";
      return std::nullopt;
    }
    // Grows the image just far enough, with zeros in the gaps: 0x200 bytes at 0x1000 make it
    // 0x1200 long. Where segments overlap, the later one wins.
    if (image.size() < *address + *size) image.resize(*address + *size, 0);
    std::memcpy(image.data() + *address, file.data() + *offset, *size);
  }
  return image;
}

}  // namespace

bool LooksLikeElf(std::span<const uint8_t> file) {
  return file.size() >= 4 && file[0] == 0x7F && file[1] == 'E' && file[2] == 'L' && file[3] == 'F';
}

std::optional<ElfCode> ReadElfCode(std::span<const uint8_t> file, std::string& error) {
  const auto machine = Field<uint16_t>(file, 18);
  // The length test comes first because file[4] and file[5] are read directly. The values stand
  // for 32-bit, little-endian and i386; the magic bytes are left to LooksLikeElf.
  if (file.size() < 52 || file[4] != 1 || file[5] != 1 || !machine || *machine != 3) {
    error = "not an ELF32 i386 file";
    return std::nullopt;
  }
  const auto tableOffset = Field<uint32_t>(file, 32);
  const auto entrySize = Field<uint16_t>(file, 46);
  const auto count = Field<uint16_t>(file, 48);
  const auto namesIndex = Field<uint16_t>(file, 50);
  // A names index below the count also means there is at least one section, so the lookup after
  // the loop is valid.
  if (!tableOffset || !entrySize || !count || !namesIndex || *entrySize < 40 || *namesIndex >= *count) {
    error = "an ELF file without a readable section table";
    return std::nullopt;
  }
  std::vector<Section> sections;
  for (uint16_t i = 0; i < *count; ++i) {
    const auto s = ReadSection(file, uint64_t{*tableOffset} + uint64_t{i} * *entrySize);
    // One unreadable section rejects the whole file, even if it is neither .text nor a symbol
    // table.
    if (!s || !Inside(file, *s)) {
      error = "an ELF file with a section past its end";
      return std::nullopt;
    }
    sections.push_back(*s);
  }
  const Section& names = sections[*namesIndex];
  for (uint16_t i = 0; i < *count; ++i) {
    // The first .text with bytes in the file is taken. Its index i is what symbols use to name
    // their section, so it is passed on to FunctionStarts.
    if (NameOf(file, names, sections[i]) != ".text" || sections[i].type == SectionNoBits) continue;
    auto image = LoadSegments(file, error);
    if (!image) return std::nullopt;
    ElfCode out{std::move(*image), {}};
    // A stripped file has no symbol table and still succeeds, with no function starts.
    for (const Section& t : sections)
      if (t.type == SectionSymbols) out.functionStarts = FunctionStarts(file, t, i);
    return out;
  }
  error = "an ELF file without .text";
  return std::nullopt;
}

}  // namespace zavik::check
