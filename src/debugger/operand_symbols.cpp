/*
 * Scans an instruction's text for bracketed operands, asks the symbol table about each that is a
 * plain hex number and joins the names found. An operand with a register, such as "[eax+0x2c]", is
 * passed over.
 */
#include "debugger/operand_symbols.h"

#include <cctype>
#include <cstdint>

namespace zavik {

namespace {

// The number of "0xNN" at `at` (the digits end at `end`), or false.
bool HexAt(const std::string& text, size_t at, size_t end, uint32_t& value) {
  // At least one digit after "0x" and at most eight, so the value fits 32 bits: "0x" alone fails
  // and so does "0x123456789".
  if (end - at < 3 || text.compare(at, 2, "0x") != 0 || end - at > 10) return false;
  value = 0;
  for (size_t i = at + 2; i < end; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!std::isxdigit(c)) return false;
    value = value * 16 + static_cast<uint32_t>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
  }
  return true;
}

}  // namespace

std::string OperandSymbols(const std::string& text, const SymbolTable& symbols) {
  std::string out;
  for (size_t open = text.find('['); open != std::string::npos; open = text.find('[', open + 1)) {
    const size_t close = text.find(']', open);
    if (close == std::string::npos) break;
    uint32_t address = 0;
    if (!HexAt(text, open + 1, close, address)) continue;
    const std::string name = symbols.Describe(address, SymbolSpace::Data);
    if (name.empty()) continue;
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

}  // namespace zavik
