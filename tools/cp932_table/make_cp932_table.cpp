// make_cp932_table OUT: the CP932 pair table (display/cp932_table.h) as a C++ source, made
// by this machine's C library converter: every lead and trail byte pair decoded, and for
// every character decoded so the pair the converter encodes it to.
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "display/cp932_table.h"
#include "display/font_code.h"

namespace {

using zavik::cp932::LeadCount;
using zavik::cp932::TrailCount;

// One conversion descriptor of the C library, closed when it goes.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (valid()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // The converted bytes of `in`, or empty when the converter refuses any of it.
  std::string Convert(const char* in, size_t length) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // a fresh start for every text
    std::array<char, 16> out{};
    char* src = const_cast<char*>(in);
    char* dst = out.data();
    size_t left = length, room = out.size();
    if (iconv(cd_, &src, &left, &dst, &room) == static_cast<size_t>(-1) || left != 0) return {};
    return std::string(out.data(), dst);
  }

 private:
  iconv_t cd_;
};

// The single character of a UTF-32LE conversion result, or 0.
char32_t OneCharacter(const std::string& utf32) {
  if (utf32.size() != 4) return 0;
  char32_t c = 0;
  for (int k = 3; k >= 0; --k) c = (c << 8) | static_cast<uint8_t>(utf32[k]);
  return c;
}

struct Table {
  std::array<char32_t, LeadCount * TrailCount> pairs{};  // 0: no character
  std::vector<std::pair<char32_t, uint16_t>> codes;     // sorted by character
};

bool DecodePairs(Table& t) {
  Converter decode("UTF-32LE", "CP932");
  if (!decode.valid()) return false;
  for (int l = 0; l < LeadCount; ++l)
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (!zavik::IsSjisTrail(static_cast<uint8_t>(trail))) continue;
      const char bytes[2] = {static_cast<char>(zavik::cp932::LeadOfIndex(l)), static_cast<char>(trail)};
      const char32_t c = OneCharacter(decode.Convert(bytes, 2));
      if (c != 0xFFFD) t.pairs[l * TrailCount + trail - 0x40] = c;
    }
  return true;
}

// The converter chooses among pairs that decode to the same character (the row 13 and
// extension duplicates) the way the code page's own tables do; only its choices that
// decode back to the character are kept.
bool EncodeCharacters(Table& t) {
  Converter encode("CP932", "UTF-32LE");
  if (!encode.valid()) return false;
  for (const char32_t c : t.pairs) {
    if (c == 0) continue;
    const char in[4] = {static_cast<char>(c), static_cast<char>(c >> 8), static_cast<char>(c >> 16), 0};
    const std::string bytes = encode.Convert(in, sizeof in);
    if (bytes.size() != 2) continue;
    const auto lead = static_cast<uint8_t>(bytes[0]), trail = static_cast<uint8_t>(bytes[1]);
    if (!zavik::IsSjisLead(lead) || !zavik::IsSjisTrail(trail) ||
        t.pairs[zavik::cp932::LeadIndex(lead) * TrailCount + trail - 0x40] != c)
      continue;
    t.codes.emplace_back(c, static_cast<uint16_t>(lead << 8 | trail));
  }
  std::sort(t.codes.begin(), t.codes.end());
  t.codes.erase(std::unique(t.codes.begin(), t.codes.end()), t.codes.end());
  return true;
}

std::string Hex(uint32_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
  return text;
}

// The source: the rows that hold a character (row 0 the shared empty one), the row of
// each lead, the sorted codes.
std::string Source(const Table& t) {
  std::vector<int> rowOfLead(LeadCount, 0);
  std::vector<int> leadOfRow;  // rows 1... in lead order
  for (int l = 0; l < LeadCount; ++l) {
    const auto first = t.pairs.begin() + l * TrailCount;
    if (std::any_of(first, first + TrailCount, [](char32_t c) { return c != 0; })) {
      leadOfRow.push_back(l);
      rowOfLead[l] = static_cast<int>(leadOfRow.size());
    }
  }
  std::ostringstream s;
  s << "// Made by tools/cp932_table from the build machine's CP932 converter.\n"
       "#include \"display/cp932_table.h\"\n\n"
       "namespace zavik::cp932 {\n\nnamespace {\n\n"
       "constexpr std::array<uint8_t, LeadCount> LeadRows = {";
  for (int l = 0; l < LeadCount; ++l) s << (l % 20 == 0 ? "\n   " : "") << ' ' << rowOfLead[l] << ',';
  s << "\n};\n\nconstexpr std::array<Row, " << leadOfRow.size() + 1 << "> AllRows = {{\n    {},\n";
  for (const int l : leadOfRow) {
    s << "    {  // lead " << Hex(zavik::cp932::LeadOfIndex(l)).replace(2, 2, "");
    for (int k = 0; k < TrailCount; ++k) s << (k % 12 == 0 ? "\n       " : "") << ' ' << Hex(t.pairs[l * TrailCount + k]) << ',';
    s << "\n    },\n";
  }
  s << "}};\n\nconstexpr std::array<Code, " << t.codes.size() << "> AllCodes = {{";
  for (size_t k = 0; k < t.codes.size(); ++k)
    s << (k % 6 == 0 ? "\n   " : "") << " {" << Hex(t.codes[k].first) << ", " << Hex(t.codes[k].second) << "},";
  s << "\n}};\n\n}  // namespace\n\n"
       "std::span<const uint8_t, LeadCount> RowOfLead() { return LeadRows; }\n"
       "std::span<const Row> Rows() { return AllRows; }\n"
       "std::span<const Code> Codes() { return AllCodes; }\n\n"
       "}  // namespace zavik::cp932\n";
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_cp932_table OUT\n";
    return 2;
  }
  Table table;
  if (!DecodePairs(table) || !EncodeCharacters(table)) {
    std::cerr << "make_cp932_table: the C library has no CP932 converter\n";
    return 1;
  }
  if (std::any_of(table.pairs.begin(), table.pairs.end(), [](char32_t c) { return c > 0xFFFF; })) {
    std::cerr << "make_cp932_table: the converter decodes a pair outside the Basic Multilingual Plane\n";
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << Source(table);
  if (!out.flush()) {
    std::cerr << "make_cp932_table: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
