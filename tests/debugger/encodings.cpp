/*
 * Candidates are formed as prefixes, opcode, ModR/M, an optional SIB byte and a fixed tail. The
 * disassembler then says where each one ends. A set of the bytes already kept drops repeats, while
 * the output vector keeps the order of first appearance.
 */
#include "encodings.h"

#include <set>
#include <span>

#include "console/format.h"
#include "core/disasm.h"

namespace zavik::test {

namespace {

// Immediate and displacement bytes after the opcode, ModR/M and SIB: distinct, with the
// sign bit clear in the first and set in the second.
constexpr uint8_t Tail[] = {0x12, 0x84, 0x56, 0x78, 0x9A, 0x0C, 0x0E, 0x10};

// 0x67 and 0xF0 are absent here, so the corpus loop takes them as opcodes.
bool IsPrefix(int b) {
  return b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0x64 || b == 0x65 || b == 0x66 || b == 0xF2 ||
         b == 0xF3;
}

// SIB bytes: [esp], base and scaled index, a 32-bit offset with a scaled index.
constexpr uint8_t Sibs[] = {0x24, 0x98, 0xCD};

// Shapes ignores `all`: for reg 2 it gives 0x13 (memory through ebx) and 0xD3 (ebx itself).
// Otherwise the four r/m values kept leave 128 of the 256 bytes.
std::vector<uint8_t> ModRMs(bool all, Corpus corpus) {
  std::vector<uint8_t> v;
  if (corpus == Corpus::Shapes) {
    for (int reg = 0; reg < 8; ++reg) {
      v.push_back(static_cast<uint8_t>(reg << 3 | 3));
      v.push_back(static_cast<uint8_t>(0xC0 | reg << 3 | 3));
    }
    return v;
  }
  for (int m = 0; m < 256; ++m) {
    const int rm = m & 7;
    if (all || rm == 0 || rm == 3 || rm == 4 || rm == 5) v.push_back(static_cast<uint8_t>(m));
  }
  return v;
}

// An opcode without a ModR/M byte is cut before it, so its candidates all come out equal and only
// the first is stored.
void AddCut(std::vector<std::string>& out, std::set<std::string>& seen, const std::string& raw) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(raw.data());
  const Disassembly d = Disassemble(std::span<const uint8_t>(bytes, raw.size()), 0);
  if (!d.supported && d.problem.rfind("truncated", 0) == 0) return;
  std::string cut = raw.substr(0, d.length);
  if (seen.insert(cut).second) out.push_back(std::move(cut));
}

void AddOpcode(std::vector<std::string>& out, std::set<std::string>& seen, const std::string& prefixes,
               const std::string& opcode, bool allModRMs, Corpus corpus) {
  for (uint8_t modrm : ModRMs(allModRMs, corpus)) {
    // With r/m 4 a SIB byte follows unless mod is 3. The one-element span merely runs the loop
    // once, with `s` unused.
    const bool sib = (modrm & 7) == 4 && (modrm >> 6) != 3;
    for (uint8_t s : sib ? std::span<const uint8_t>(Sibs) : std::span<const uint8_t>(Sibs, 1)) {
      std::string raw = prefixes + opcode + static_cast<char>(modrm);
      if (sib) raw += static_cast<char>(s);
      raw.append(reinterpret_cast<const char*>(Tail), sizeof Tail);
      AddCut(out, seen, raw);
    }
  }
}

}  // namespace

std::vector<std::string> EncodingCorpus(Corpus corpus) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  const std::string prefixSets[] = {"", "\x66", "\x2E", "\x26", "\xF3", "\xF2", std::string("\x66\xF3", 2)};
  // The empty set comes first and alone gets all ModR/M bytes.
  for (const std::string& prefixes : prefixSets) {
    const bool plain = prefixes.empty();
    for (int op = 0; op < 256; ++op) {
      if (IsPrefix(op)) continue;
      if (op == 0x0F) {
        for (int second = 0; second < 256; ++second)
          AddOpcode(out, seen, prefixes, std::string("\x0F") + static_cast<char>(second), plain, corpus);
      } else {
        AddOpcode(out, seen, prefixes, std::string(1, static_cast<char>(op)), plain, corpus);
      }
    }
  }
  return out;
}

std::string HexText(const std::string& bytes) {
  std::string s;
  for (unsigned char c : bytes) s += (s.empty() ? "" : " ") + Hex(c, 2);
  return s;
}

}  // namespace zavik::test
