// Symbols of a guest image: names for code and data offsets, read from the list the SDK
// writes beside an image (`nm -n` form, app.sym) or from a NASM map file (app.map).
//
// Addresses are shown as "name+0xOFF" (offset in lower-case hexadecimal), or plain
// "name" at offset 0, after the nearest symbol at or below the address in the same space
// (code or data). An address below every symbol of its space has no name ("").
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavik {

// Code symbols name offsets in CodeMemory, data symbols offsets in DataMemory.
enum class SymbolSpace { Code, Data };

struct Symbol {
  std::string name;
  uint32_t address = 0;
  SymbolSpace space = SymbolSpace::Code;
};

class SymbolTable {
 public:
  // Reads `path` (its form found from its contents). Returns an error text, or "" when it
  // was read; on an error the table is left as it was.
  std::string Load(const std::filesystem::path& path);
  // The two forms, from text. Lines that are neither a symbol nor part of the form are
  // skipped. Each adds to what the table holds.
  void ReadNmList(std::istream& in);
  void ReadNasmMap(std::istream& in);
  void Add(Symbol symbol);
  void Clear() { symbols_.clear(); }

  bool Empty() const { return symbols_.empty(); }
  const std::vector<Symbol>& Symbols() const { return symbols_; }

  // "name+0x1c", "name", or "" (see above).
  std::string Describe(uint32_t address, SymbolSpace space = SymbolSpace::Code) const;
  // The nearest symbol at or below `address` in `space`, or none.
  const Symbol* Containing(uint32_t address, SymbolSpace space = SymbolSpace::Code) const;
  // The symbol of that exact name, in `prefer` where both spaces have it, or none.
  const Symbol* Find(std::string_view name, SymbolSpace prefer = SymbolSpace::Code) const;
  // A symbol exactly at `address` in `space`, or none.
  const Symbol* At(uint32_t address, SymbolSpace space = SymbolSpace::Code) const;

 private:
  void Merge(std::vector<Symbol> more);

  // Sorted by space, then address; at one address the preferred name comes first.
  std::vector<Symbol> symbols_;
};

// The symbol file that belongs to an image: IMAGE with the extension ".sym", else ".map",
// when it is a regular file; none otherwise.
std::optional<std::filesystem::path> SymbolFileBeside(const std::filesystem::path& image);

// An address given by a user: a symbol of `space` ("main", "main+0x10", "main+16"), or a
// hexadecimal number ("0x2E" or "2E"). A symbol wins over a number of the same spelling.
std::optional<uint32_t> ParseAddress(std::string_view text, const SymbolTable& symbols,
                                     SymbolSpace space = SymbolSpace::Code);
// A number: hexadecimal with "0x", else decimal; none if malformed or above 32 bits.
std::optional<uint32_t> ParseNumber(std::string_view text);

}  // namespace zavik
