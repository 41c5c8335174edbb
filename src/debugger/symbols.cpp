#include "debugger/symbols.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

namespace zavik {

namespace {

// A symbol file is text of a few hundred kilobytes; anything far larger is not one.
constexpr std::uintmax_t MaxSymbolFileBytes = 64u << 20;

bool IsSdkInternal(const std::string& name) { return name.rfind("zavik_", 0) == 0 || name == "_start"; }

// Order: space, address, then the application's own names before the SDK's.
bool Before(const Symbol& a, const Symbol& b) {
  if (a.space != b.space) return a.space < b.space;
  if (a.address != b.address) return a.address < b.address;
  return !IsSdkInternal(a.name) && IsSdkInternal(b.name);
}

std::optional<uint32_t> ParseHex(std::string_view text) {
  if (text.empty() || text.size() > 16) return std::nullopt;
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (ec != std::errc{} || end != text.data() + text.size() || value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// The space of an `nm` symbol type letter, or none for the types that name no offset
// (undefined, absolute, debugging).
std::optional<SymbolSpace> SpaceOfNmType(char type) {
  switch (type) {
    case 'T': case 't': case 'W': case 'w': return SymbolSpace::Code;
    case 'D': case 'd': case 'B': case 'b': case 'R': case 'r':
    case 'G': case 'g': case 'S': case 's': case 'V': case 'v': return SymbolSpace::Data;
    default: return std::nullopt;
  }
}

// NASM's macro-local labels ("..@12.loop") mean nothing to a reader.
bool IsMacroLocal(std::string_view name) { return name.rfind("..@", 0) == 0; }

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string HexOffset(uint32_t value) {
  char buf[16];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, 16);
  return "0x" + std::string(buf, end);
}

}  // namespace

std::string SymbolTable::Load(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::is_regular_file(status)) return "not a regular file: " + path.string();
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > MaxSymbolFileBytes) return "too large for a symbol file: " + path.string();
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot read " + path.string();
  std::string first;
  std::getline(in, first);
  if (first.empty() && in) std::getline(in, first);  // a map file starts with an empty line
  in.clear();
  in.seekg(0);
  SymbolTable read;
  if (first.find("NASM Map file") != std::string::npos)
    read.ReadNasmMap(in);
  else
    read.ReadNmList(in);
  if (read.Empty()) return "no symbols in " + path.string();
  Merge(std::move(read.symbols_));
  return "";
}

// "0000002e T main" per line; undefined symbols have no address and are skipped.
void SymbolTable::ReadNmList(std::istream& in) {
  std::vector<Symbol> read;
  for (std::string line; std::getline(in, line);) {
    const auto w = Words(line);
    if (w.size() != 3 || w[1].size() != 1) continue;
    const auto address = ParseHex(w[0]);
    const auto space = SpaceOfNmType(w[1][0]);
    if (!address || !space) continue;
    read.push_back({w[2], *address, *space});
  }
  Merge(std::move(read));
}

// The "-- Symbols --" part: one block per section ("---- Section .text ---"), each line
// "<real> <virtual> <name>". Symbols of .text are code offsets, those of any other
// section data offsets (their virtual address); "No Section" holds constants.
void SymbolTable::ReadNasmMap(std::istream& in) {
  bool inSymbols = false;
  bool inSection = false;  // in a section's block of the symbols part
  SymbolSpace space = SymbolSpace::Code;
  std::vector<Symbol> read;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("-- ", 0) == 0) {
      inSymbols = line.rfind("-- Symbols", 0) == 0;
      inSection = false;
      continue;
    }
    if (!inSymbols) continue;
    if (line.rfind("---- ", 0) == 0) {
      const auto w = Words(line);
      inSection = w.size() >= 3 && w[1] == "Section";
      if (inSection) space = w[2] == ".text" ? SymbolSpace::Code : SymbolSpace::Data;
      continue;
    }
    if (!inSection) continue;
    const auto w = Words(line);
    if (w.size() != 3) continue;
    const auto real = ParseHex(w[0]);
    const auto virt = ParseHex(w[1]);
    if (!real || !virt || IsMacroLocal(w[2])) continue;
    read.push_back({w[2], *virt, space});
  }
  Merge(std::move(read));
}

// One sort for a whole file: the symbols already held come first among equals, then the
// new ones in the order read, as one Add after another would leave them.
void SymbolTable::Merge(std::vector<Symbol> more) {
  symbols_.insert(symbols_.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  std::stable_sort(symbols_.begin(), symbols_.end(), Before);
}

void SymbolTable::Add(Symbol symbol) {
  const auto at = std::upper_bound(symbols_.begin(), symbols_.end(), symbol, Before);
  symbols_.insert(at, std::move(symbol));
}

const Symbol* SymbolTable::Containing(uint32_t address, SymbolSpace space) const {
  // The last symbol of `space` at or below `address`, then the first one at that address.
  const auto after = std::upper_bound(symbols_.begin(), symbols_.end(), std::pair{space, address},
                                      [](const std::pair<SymbolSpace, uint32_t>& key, const Symbol& s) {
                                        if (key.first != s.space) return key.first < s.space;
                                        return key.second < s.address;
                                      });
  if (after == symbols_.begin()) return nullptr;
  auto it = std::prev(after);
  if (it->space != space) return nullptr;
  while (it != symbols_.begin() && std::prev(it)->space == space && std::prev(it)->address == it->address) --it;
  return &*it;
}

const Symbol* SymbolTable::At(uint32_t address, SymbolSpace space) const {
  const Symbol* s = Containing(address, space);
  return s && s->address == address ? s : nullptr;
}

std::string SymbolTable::Describe(uint32_t address, SymbolSpace space) const {
  const Symbol* s = Containing(address, space);
  if (!s) return "";
  if (s->address == address) return s->name;
  return s->name + "+" + HexOffset(address - s->address);
}

const Symbol* SymbolTable::Find(std::string_view name, SymbolSpace prefer) const {
  const Symbol* other = nullptr;
  for (const auto& s : symbols_) {
    if (s.name != name) continue;
    if (s.space == prefer) return &s;
    if (!other) other = &s;
  }
  return other;
}

std::optional<std::filesystem::path> SymbolFileBeside(const std::filesystem::path& image) {
  for (const char* ext : {".sym", ".map"}) {
    auto candidate = image;
    candidate.replace_extension(ext);
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

std::optional<uint32_t> ParseNumber(std::string_view text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return ParseHex(text.substr(2));
  if (text.empty() || text.size() > 10) return std::nullopt;
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (ec != std::errc{} || end != text.data() + text.size() || value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(value);
}

std::optional<uint32_t> ParseAddress(std::string_view text, const SymbolTable& symbols, SymbolSpace space) {
  const auto plus = text.find('+');
  const std::string_view base = text.substr(0, plus);
  std::optional<uint32_t> offset = 0;
  if (plus != std::string_view::npos) offset = ParseNumber(text.substr(plus + 1));
  if (const Symbol* s = symbols.Find(base, space); s && s->space == space && offset) return s->address + *offset;
  if (plus != std::string_view::npos) return std::nullopt;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return ParseHex(text.substr(2));
  return ParseHex(text);
}

}  // namespace zavik
