// The x87 instructions of the 80386 profile in the disassembler, against objdump on the
// same bytes: every ModR/M byte of every escape opcode (with a SIB byte and displacements
// where the form takes them) reads as objdump spells it in Intel syntax, sizes written as
// the disassembler writes them; what objdump knows only as an undocumented alias, FISTTP
// or "(bad)" is unsupported; a legacy image's disassembly keeps them unsupported;
// zavik-check follows the image's profile.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>

#include "core/disasm.h"
#include "support/testkit.h"

namespace zavik {
namespace {

std::map<uint32_t, std::string> Objdump(const std::string& bytes) {
  const std::string path = test::TempFile("x87_corpus.bin", bytes);
  const std::string command = "objdump -D -b binary -m i386 -M intel --no-show-raw-insn '" + path + "' 2>&1";
  std::map<uint32_t, std::string> out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  std::array<char, 512> line{};
  static const std::regex row(R"(^\s*([0-9a-f]+):\t(.*)$)");
  while (fgets(line.data(), line.size(), pipe)) {
    std::string s(line.data());
    if (!s.empty() && s.back() == '\n') s.pop_back();
    std::smatch m;
    if (std::regex_match(s, m, row)) out[static_cast<uint32_t>(std::stoul(m[1].str(), nullptr, 16))] = m[2].str();
  }
  pclose(pipe);
  return out;
}

// objdump's spelling brought to the disassembler's: one space, ", " between operands, the
// sizes in lower case without PTR, no note on the 8087's and 287's instructions, an
// absolute address in brackets.
std::string Normalise(std::string s) {
  static const std::vector<std::pair<std::regex, const char*>> rewrites = {
      {std::regex(R"(\s+)"), " "},           {std::regex(","), ", "},
      {std::regex(R"(TBYTE PTR )"), "tword "}, {std::regex(R"(QWORD PTR )"), "qword "},
      {std::regex(R"(DWORD PTR )"), "dword "}, {std::regex(R"(\bWORD PTR )"), "word "},
      {std::regex(R"(\((8087|287) only\))"), ""},
      {std::regex(R"(\b([c-gs]s):(0x[0-9a-f]+))"), "[$1:$2]"}, {std::regex(R"(\[ds:)"), "["},
  };
  for (const auto& [pattern, replacement] : rewrites) s = std::regex_replace(s, pattern, replacement);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// What objdump reads but the 387 does not define: undocumented aliases, the 287XL's
// FRSTPM, SSE3, nothing.
bool ObjdumpOnly(const std::string& text) {
  static const std::regex only(R"(^(\(bad\)|frstpm|ffreep|fisttp|fstp[189]|fcom2|fcomp[35]|fxch[47])(\s.*)?$)");
  return std::regex_match(text, only);
}

std::string Corpus() {
  std::string bytes;
  for (int op = 0xD8; op <= 0xDF; ++op)
    for (int modrm = 0; modrm < 256; ++modrm) {
      const int mod = modrm >> 6, rm = modrm & 7;
      bytes += static_cast<char>(op);
      bytes += static_cast<char>(modrm);
      if (mod != 3 && rm == 4) bytes += '\x24';  // SIB: [esp]
      if (mod == 1) bytes += '\x10';
      if (mod == 2 || (mod == 0 && rm == 5)) bytes += std::string("\x78\x56\x34\x12", 4);
    }
  return bytes + std::string("\x9B\x90", 2);  // FWAIT before a non-x87 instruction reads alone
}

TEST(X87Disassembly, EveryEscapeEncodingReadsAsObjdumpSpellsIt) {
  const std::string bytes = Corpus();
  const std::map<uint32_t, std::string> objdump = Objdump(bytes);
  ASSERT_FALSE(objdump.empty()) << "objdump gave nothing";
  const std::span<const uint8_t> code(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  int checked = 0;
  std::string failures;
  for (uint32_t at = 0; at + 1 < bytes.size();) {
    const Disassembly d = Disassemble(code, at, Profile::I386);
    const auto it = objdump.find(at);
    const std::string theirs = it == objdump.end() ? "(no instruction at this offset)" : Normalise(it->second);
    const bool agree = ObjdumpOnly(theirs) ? !d.supported : d.supported && d.text == theirs;
    if (!agree) failures += "\n  " + d.BytesText() + ": ours \"" + d.text + "\", objdump \"" + theirs + "\"";
    ++checked;
    at += d.length;
  }
  EXPECT_TRUE(failures.empty()) << checked << " instructions;" << failures;
}

TEST(X87Disassembly, ALegacyImageKeepsTheEscapeOpcodesUnsupported) {
  const uint8_t fld1[] = {0xD9, 0xE8};
  const Disassembly d = Disassemble(fld1, 0);
  EXPECT_FALSE(d.supported);
  EXPECT_EQ(Disassemble(fld1, 0, Profile::I386).text, "fld1");
}

// A 28-byte header with the profile marker (data base 0x1000) or without it, then the code.
std::string Image(const std::string& code, bool profiled) {
  std::string img(28, '\0');
  img[0] = '\xE9';
  img[1] = 23;
  img.replace(8, 4, "KEME");
  if (profiled) img.replace(12, 4, std::string("ZvP\x01", 4));
  img[17] = 0x20;  // part 1: 0x2000
  img[21] = 0x10;  // part 2: 0x1000
  img[25] = 0x10;  // the data base: 0x1000
  img += code;
  img.resize(0x1000, '\0');
  return img;
}

int CheckStatus(const std::string& image, const std::string& name) {
  const std::string command = std::string("'") + ZAVIK_CHECK + "' '" + test::TempFile(name, image) + "' 2>/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// zavik-check passes the x87 instructions of a profile image and names them in a legacy one.
TEST(X87Disassembly, ZavikCheckKnowsTheX87OfProfileImages) {
  const std::string code("\xD9\xE8\xD9\xFA\xDD\xD8\xEB\xFE", 8);  // fld1; fsqrt; fstp st(0); jmp $
  EXPECT_EQ(CheckStatus(Image(code, true), "check_profile.bin"), 0);
  EXPECT_EQ(CheckStatus(Image(code, false), "check_legacy.bin"), 1);
}

}  // namespace
}  // namespace zavik
