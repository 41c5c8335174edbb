// The disassembler against objdump on the same bytes, and against the interpreter on
// what runs: every encoding of the corpus that the disassembler reads as an instruction
// is spelt as objdump spells it (after the normalisations below), and is run by the
// interpreter; every one it calls unsupported is refused by the interpreter.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <ostream>

#include "core/cpu.h"
#include "core/disasm.h"
#include "encodings.h"
#include "session/player.h"
#include "support/testkit.h"

namespace zavik {
namespace {

Disassembly Of(const std::string& bytes, uint32_t at = 0) {
  return Disassemble(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), at);
}

// Where objdump spells a form otherwise than nasm, or shows what the player does not
// do, both texts are brought to one spelling first.
struct Rewrite {
  const char* why;
  std::regex pattern;
  const char* replacement;
};

const std::vector<Rewrite>& ObjdumpRewrites() {
  static const std::vector<Rewrite> rewrites = {
      {"objdump marks a far pointer in memory by its size", std::regex(R"(FWORD PTR )"), "far "},
      {"objdump names sizes nasm leaves to the registers", std::regex(R"((BYTE|WORD|DWORD) PTR )"), ""},
      {"operands are separated by a comma and a space", std::regex(","), ", "},
      {"objdump writes the scale factor 1", std::regex(R"(\*1\b)"), ""},
      {"objdump names a missing index register eiz", std::regex(R"(eiz\+|\+eiz(\*\d)?)"), ""},
      {"objdump puts the segment before the brackets", std::regex(R"(\b([c-gs]s):\[)"), "[$1:"},
      {"objdump writes an absolute address without brackets", std::regex(R"(\b([c-gs]s):(0x[0-9a-f]+))"),
       "[$1:$2]"},
      {"a repeat prefix counts only before a string instruction",
       std::regex(R"(^rep[nz]* (?!(?:[c-gs]s )?(movs|cmps|stos|lods|scas)[bwd]?(\s|$)))"), ""},
      {"objdump reads a repeat prefix before xchg as a lock hint", std::regex(R"(^(xacquire|xrelease) )"), ""},
      {"F3 90 is pause to objdump, an exchange of the accumulator here", std::regex(R"(^data16 pause$)"),
       "xchg ax, ax"},
      {"0x66 before a byte instruction changes nothing", std::regex(R"(^data16 )"), ""},
      {"DS is the default segment", std::regex(R"(\[ds:)"), "["},
      {"objdump spells the repeat prefixes of comparisons repz and repnz", std::regex(R"(\brepz\b)"), "repe"},
      {"objdump spells the repeat prefixes of comparisons repz and repnz", std::regex(R"(\brepnz\b)"), "repne"},
      {"nasm spells the doubleword stack forms with a d", std::regex(R"(^(pusha|popa|pushf|popf)$)"), "$1d"},
  };
  return rewrites;
}

std::string Squeeze(std::string s) {
  static const std::regex spaces(R"(\s+)");
  s = std::regex_replace(s, spaces, " ");
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string NormaliseObjdump(std::string text) {
  text = Squeeze(text);
  for (const Rewrite& r : ObjdumpRewrites()) text = std::regex_replace(text, r.pattern, r.replacement);
  return Squeeze(text);
}

// Sizes that nasm needs and objdump always gives are dropped on both sides; the far forms
// of call and jmp through memory keep their mark.
std::string NormaliseOurs(std::string text) {
  static const std::regex sizes(R"(\b(byte|word|dword) )");
  static const std::regex shortJump(R"(^jmp short )");
  text = std::regex_replace(text, sizes, "");
  text = std::regex_replace(text, shortJump, "jmp ");
  return Squeeze(text);
}

// objdump writes string instructions with their operands, the size and the source's
// segment among them ("rep movs BYTE PTR es:[edi],BYTE PTR cs:[esi]"); nasm by their size
// with the override in front ("rep cs movsb").
std::string StringForm(const std::string& objdump) {
  static const std::regex strings(R"(^((?:data16 )?(?:rep[a-z]* )?)(movs|cmps|stos|lods|scas)\s+.*?(BYTE|WORD|DWORD) PTR.*$)");
  static const std::regex source(R"(([c-gs]s):\[esi\])");
  std::smatch m;
  if (!std::regex_match(objdump, m, strings)) return objdump;
  std::smatch s;
  std::string seg;
  if (std::regex_search(objdump, s, source) && s[1].str() != "ds") seg = s[1].str() + " ";
  const char size = m[3].str() == "BYTE" ? 'b' : m[3].str() == "WORD" ? 'w' : 'd';
  return m[1].str() + seg + m[2].str() + size;
}

// objdump's text of each instruction of `bytes`, by offset.
std::map<uint32_t, std::string> Objdump(const std::string& bytes) {
  const std::string path = test::TempFile("corpus.bin", bytes);
  const std::string command =
      "objdump -D -b binary -m i386 -M intel --no-show-raw-insn '" + path + "' 2>&1";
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

// The same instruction without its prefixes.
std::string Unprefixed(const std::string& bytes) {
  const std::string prefixes("\x26\x2E\x36\x3E\x64\x65\x66\xF2\xF3", 9);
  const size_t first = bytes.find_first_not_of(prefixes);
  return first == std::string::npos ? bytes : bytes.substr(first);
}

// True when the player does not apply a prefix of `bytes` to the instruction: it reads as
// the bare instruction at the same place (objdump then names the prefix, or reads the
// instruction at another width: jumps and pushes stay 32-bit here whatever 0x66 says).
bool PrefixIgnored(const std::string& bytes) {
  const std::string bare = Unprefixed(bytes);
  if (bare == bytes) return false;
  const auto skip = static_cast<uint32_t>(bytes.size() - bare.size());
  return Of(std::string(skip, '\x90') + bare, skip).text == Of(bytes).text;
}

TEST(Disassembler, SpellsEveryRunnableEncodingAsObjdumpDoes) {
  // The runnable encodings one after another, each disassembled where it lies, so that
  // relative targets are the same for both.
  std::string all;
  std::vector<uint32_t> offsets;
  for (const auto& e : test::EncodingCorpus()) {
    if (!Of(e).supported || PrefixIgnored(e)) continue;
    offsets.push_back(static_cast<uint32_t>(all.size()));
    all += e;
  }
  ASSERT_FALSE(offsets.empty());
  const auto reference = Objdump(all);
  ASSERT_FALSE(reference.empty()) << "objdump gave nothing";
  int mismatches = 0;
  for (size_t i = 0; i < offsets.size() && mismatches < 20; ++i) {
    const uint32_t end = i + 1 < offsets.size() ? offsets[i + 1] : static_cast<uint32_t>(all.size());
    const std::string bytes = all.substr(offsets[i], end - offsets[i]);
    const Disassembly d = Of(all, offsets[i]);
    const auto it = reference.find(offsets[i]);
    const std::string theirs =
        it == reference.end() ? "(no instruction at this offset)" : NormaliseObjdump(StringForm(Squeeze(it->second)));
    const std::string ours = NormaliseOurs(d.text);
    if (theirs != ours) {
      ++mismatches;
      ADD_FAILURE() << test::HexText(bytes) << ": ours \"" << d.text << "\" objdump \""
                    << (it == reference.end() ? "" : it->second) << "\" (normalised \"" << theirs << "\")";
    }
  }
}


// Runs single encodings in a player, as the loop runs them (each prefix byte is an
// instruction of its own), and tells whether the interpreter refused it: ended at once
// for an unsupported encoding, or paused on an undefined opcode or the compressed-image
// mark. A player is reused until it ends.
class Interpreter {
 public:
  bool Refuses(const std::string& bytes) {
    if (!rig_ || rig_->p().Ended()) Fresh();
    Player& p = rig_->p();
    Machine& m = p.cpu;
    std::fill(m.CodeMemory.data() + CodeStart, m.CodeMemory.data() + CodeStart + CodeRoom, 0x90);
    std::copy(bytes.begin(), bytes.end(), m.CodeMemory.data() + CodeStart);
    p.cpu.CodeChanged();  // the code is written in place: drop what was decoded of it
    m.Regs = {};
    m.Regs[ESP] = 0x8000;
    m.SegRegs = segRegs_;
    m.EFLAGS = eflags_;
    m.EIP = CodeStart;
    p.run.SetToggle(TEmu, true);
    p.run.SetToggle(TStep, false);  // int3 switches it on
    const size_t linesBefore = p.con.Log.LineCount();
    const auto steps = static_cast<long>(bytes.size() - Unprefixed(bytes).size()) + 1;
    rig_->Instructions(steps);
    if (p.Ended()) return p.EndReason().rfind("unsupported instruction", 0) == 0;
    for (size_t i = 0; i + linesBefore < p.con.Log.LineCount(); ++i) {
      const std::string line = p.con.Log.Line(i);
      if (line.rfind("PANIC", 0) == 0 || line.rfind("Opcode Error", 0) == 0) return true;
    }
    return false;
  }

 private:
  static constexpr uint32_t CodeStart = 24;
  static constexpr uint32_t CodeRoom = 32;
  void Fresh() {
    rig_ = std::make_unique<test::Rig>(
        test::TempFile("one.bin", test::ImageWithCode(std::string(CodeRoom + 16, '\x90'))));
    segRegs_ = rig_->p().cpu.SegRegs;
    eflags_ = rig_->p().cpu.EFLAGS;
  }
  std::unique_ptr<test::Rig> rig_;
  decltype(Machine::SegRegs) segRegs_{};
  uint32_t eflags_ = 0;
};

// Encodings every handler runs that are no instruction of any assembler: the
// disassembler names them unsupported all the same, so that the checker flags them.
bool NotAnInstruction(const Disassembly& d) {
  return d.problem.size() > 20 && d.problem.compare(d.problem.size() - 20, 20, "(not an instruction)") == 0;
}

TEST(Disassembler, CallsUnsupportedExactlyWhatTheInterpreterRefuses) {
  Interpreter interpreter;
  int mismatches = 0;
  for (const auto& e : test::EncodingCorpus(test::Corpus::Shapes)) {
    if (mismatches >= 20) break;
    const Disassembly d = Of(e);
    const bool refused = interpreter.Refuses(e);
    const bool expected = !d.supported && !NotAnInstruction(d);
    if (refused != expected) {
      ++mismatches;
      ADD_FAILURE() << test::HexText(e) << ": disassembled \"" << d.text << "\", the interpreter "
                    << (refused ? "refuses it" : "runs it");
    }
  }
}

struct Named {
  const char* name;
  std::string bytes;
  const char* text;
};

// Printed by its name (the test's name and listing show no bytes).
void PrintTo(const Named& n, std::ostream* out) { *out << n.name; }

class Spelling : public testing::TestWithParam<Named> {};

// The forms the player reads otherwise than a processor would, and the refusals as named.
TEST_P(Spelling, AsThePlayerRunsIt) {
  const Named& c = GetParam();
  EXPECT_EQ(Of(c.bytes, 0).text, c.text) << test::HexText(c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Disassembler, Spelling,
    testing::Values(
        Named{"SdkStartUpCopy", std::string("\x2E\xF3\xA4", 3), "rep cs movsb"},
        Named{"RepeatBeforeOverrideIgnored", std::string("\xF3\x2E\xA4", 3), "cs movsb"},
        Named{"IgnoredRepeatEndsEarlierPrefixes", std::string("\x66\xF3\x89\xC3", 4), "mov ebx, eax"},
        Named{"OperandSizeIgnoredByJumps", std::string("\x66\xE9\x00\x00\x00\x00", 6), "jmp 0x6"},
        Named{"GateCall", std::string("\x9A\x00\x00\x00\x00\xC7\x00", 7), "call 0xc7:0x0"},
        Named{"ImulOfTheAccumulator", std::string("\xF7\xE9", 2), "(unsupported: IMUL of the accumulator)"},
        Named{"ParityJump", std::string("\x7A\x00", 2), "(unsupported: a parity condition)"},
        Named{"UndefinedOpcode", std::string("\x0F\x0B", 2), "(unsupported: opcode 0F 0B)"},
        Named{"AddressSize", std::string("\x67\x8B\x07", 3), "(unsupported: 16-bit addressing (0x67))"},
        Named{"WordRegisterSource", std::string("\x66\x8B\xC3", 3),
              "(unsupported: a 16-bit register source in the r/m field)"},
        Named{"Truncated", std::string("\xB8\x01", 2), "(unsupported: truncated: the code ends inside the instruction)"},
        Named{"LeaOfARegister", std::string("\x8D\xC0", 2),
              "(unsupported: lea with a register operand (not an instruction))"}),
    [](const testing::TestParamInfo<Named>& info) { return std::string(info.param.name); });

TEST(Disassembler, TellsHowControlLeaves) {
  const std::string code("\xE8\x10\x00\x00\x00\x75\xF9\xC3\xFF\xE0\xEB\xFE", 12);
  struct Row { uint32_t at; Flow flow; std::optional<uint32_t> target; };
  for (const Row& r : {Row{0, Flow::Call, 0x15}, Row{5, Flow::Branch, 0x0}, Row{7, Flow::Return, std::nullopt},
                       Row{8, Flow::Indirect, std::nullopt}, Row{10, Flow::Jump, 10}}) {
    const Disassembly d = Of(code, r.at);
    EXPECT_EQ(d.flow, r.flow) << d.text;
    EXPECT_EQ(d.target, r.target) << d.text;
  }
  EXPECT_EQ(Of(code, 12).flow, Flow::Stop) << "past the end of the code";
}

}  // namespace
}  // namespace zavik
