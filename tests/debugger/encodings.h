// A corpus of instruction encodings for the disassembler's tests: every first byte and
// every byte after 0x0F, under the prefixes that change what runs, with ModR/M bytes of
// every mod, reg and r/m and SIB bytes of the address forms. Each is cut to the length
// the disassembler gives it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zavik::test {

enum class Corpus {
  Full,    // every ModR/M byte without prefixes, those with r/m 0, 3, 4, 5 under them
  Shapes,  // for each reg field, one register and one memory operand
};

// Every encoding once, in a stable order.
std::vector<std::string> EncodingCorpus(Corpus corpus = Corpus::Full);

// "66 8B C3".
std::string HexText(const std::string& bytes);

}  // namespace zavik::test
