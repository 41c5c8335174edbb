// Fuzz target: a symbol file's text, read as a file (SymbolTable::Load finds its form) and
// as each of the two forms (ReadNmList, ReadNasmMap); then the words of the input are
// given to ParseAddress as a user would type them, and every symbol read is looked up.
//
// Beside the sanitizers it checks what the debugger relies on: every symbol's own address
// has a name, the nearest symbol of an address is at or below it, and "name+N" is N past
// what "name" gives.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "debugger/symbols.h"
#include "fuzz_kit.h"

namespace {

using zavik::SymbolSpace;
using zavik::SymbolTable;

constexpr size_t MaxWords = 256;
constexpr size_t MaxLookups = 256;

void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
  }
}

// The lookups of one address in one space.
void LookUp(const SymbolTable& table, uint32_t address, SymbolSpace space) {
  const zavik::Symbol* near = table.Containing(address, space);
  const std::string name = table.Describe(address, space);
  Require((near == nullptr) == name.empty(), "Describe names an address exactly when it has a nearest symbol");
  if (!near) return;
  Require(near->space == space && near->address <= address, "the nearest symbol is of the space, at or below");
  const zavik::Symbol* at = table.At(address, space);
  Require((at != nullptr) == (near->address == address), "At finds exactly the symbols at the address");
}

void Symbols(const SymbolTable& table) {
  size_t n = 0;
  for (const zavik::Symbol& s : table.Symbols()) {
    if (++n > MaxLookups) break;
    LookUp(table, s.address, s.space);
    Require(!table.Describe(s.address, s.space).empty(), "a symbol's own address has a name");
    if (s.name.find('+') != std::string::npos) continue;
    const auto plain = zavik::ParseAddress(s.name, table, s.space);
    const auto moved = zavik::ParseAddress(s.name + "+0x10", table, s.space);
    Require(plain.has_value() && moved.has_value(), "a symbol's name is an address of its space");
    Require(*moved == *plain + 0x10u, "name+0x10 is 0x10 past name");
  }
}

// Every word of the input as an address typed by a user, in both spaces.
void Words(const SymbolTable& table, const std::string& text) {
  std::istringstream in(text);
  size_t n = 0;
  for (std::string w; n < MaxWords && in >> w; ++n) {
    for (const SymbolSpace space : {SymbolSpace::Code, SymbolSpace::Data}) {
      if (const auto a = zavik::ParseAddress(w, table, space)) LookUp(table, *a, space);
    }
    zavik::ParseNumber(w);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  SymbolTable loaded;
  const std::string error = loaded.Load(zavik::fuzz::FreshFile("app.sym", text));
  Require(error.empty() != loaded.Empty(), "Load reads symbols exactly when it reports no error");
  Symbols(loaded);
  Words(loaded, text);

  SymbolTable both;
  std::istringstream nm(text);
  both.ReadNmList(nm);
  std::istringstream map(text);
  both.ReadNasmMap(map);
  Symbols(both);
  Words(both, text);
  return 0;
}
