#include "stream_program.h"

#include <algorithm>
#include <stdexcept>

#include "core/hex.h"

namespace zavik::diff {

namespace {

constexpr int EAXr = 0, ECXr = 1, EDXr = 2, EBXr = 3, ESPr = 4, EBPr = 5, ESIr = 6, EDIr = 7;
constexpr const char* RegNames[8] = {"EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI", "EDI"};
constexpr uint32_t CF = 0x1, PF = 0x4, AF = 0x10, ZF = 0x40, SF = 0x80, OF = 0x800;
constexpr uint32_t AllSix = CF | PF | AF | ZF | SF | OF;
// The data the memory operands reach lies in [DataBase, DataBase + Reach + 0x80).
constexpr uint32_t Reach = 0x3F0;
// A memory-counted loop keeps its counter here: below EBP, where no operand reaches.
constexpr int8_t CounterSlot = -8;
// The index registers of the [base + index * scale] operands; an AND right before the
// access keeps them small.
constexpr int IndexRegs[2] = {ESIr, EDIr};
constexpr uint8_t IndexMask = 0x3F;

std::string Mnemonic(const Encoding& e) {
  std::string n = e.name;
  if (n.rfind("66 ", 0) == 0) n = n.substr(3);
  return n.substr(0, n.find(' '));
}
bool Starts(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
bool IsWordForm(const Encoding& e) {
  return std::find(e.prefixes.begin(), e.prefixes.end(), 0x66) != e.prefixes.end();
}

// The flags a condition code tests.
uint32_t ConditionFlags(const std::string& cc) {
  if (cc == "O" || cc == "NO") return OF;
  if (cc == "B" || cc == "AE") return CF;
  if (cc == "E" || cc == "NE") return ZF;
  if (cc == "BE" || cc == "A") return CF | ZF;
  if (cc == "S" || cc == "NS") return SF;
  if (cc == "P" || cc == "NP") return PF;
  if (cc == "L" || cc == "GE") return SF | OF;
  return SF | OF | ZF;  // LE, G
}

// What an instruction does with the status flags: those it reads, and those it always
// sets to a defined value (a shift by a count that may be 0 defines none).
struct FlagUse {
  uint32_t reads = 0;
  uint32_t defines = 0;
};

FlagUse FlagUseOf(const Encoding& e) {
  const std::string m = Mnemonic(e);
  FlagUse u;
  if (m == "ADC" || m == "SBB" || m == "RCL" || m == "RCR" || m == "CMC") u.reads = CF;
  if (m == "PUSHFD" || m == "PUSHF" || m == "LAHF") u.reads = AllSix;
  if (m == "DAA" || m == "DAS" || m == "AAA" || m == "AAS") u.reads = CF | AF;
  if (Starts(m, "SET")) u.reads = ConditionFlags(m.substr(3));
  if (m.size() > 1 && m[0] == 'J' && m != "JMP" && m != "JECXZ") u.reads = ConditionFlags(m.substr(1));
  static const char* const Full[] = {"ADD", "OR", "ADC", "SBB", "AND", "SUB", "XOR", "CMP", "TEST", "NEG", "CMPXCHG", "XADD"};
  for (const char* f : Full)
    if (m == f) u.defines = AllSix;
  if (m == "INC" || m == "DEC") u.defines = AllSix & ~CF;
  if (m == "CLC" || m == "STC" || m == "CMC" || Starts(m, "BT")) u.defines = CF;
  if (m == "SAHF") u.defines = CF | PF | AF | ZF | SF;
  if (m == "MUL" || m == "IMUL") u.defines = CF | OF;
  if (m == "BSF" || m == "BSR") u.defines = ZF;
  if (m == "DAA" || m == "DAS") u.defines = CF | AF | SF | ZF | PF;
  if (m == "AAA" || m == "AAS") u.defines = CF | AF;
  if (m == "AAM" || m == "AAD") u.defines = SF | ZF | PF;
  return u;
}

// The registers an instruction may write, one bit each. It errs on the side of "written":
// the reg and r/m registers of a ModR/M form always count, whatever the operation.
uint32_t RegsWritten(const Encoding& e, const std::vector<uint8_t>& b, size_t opcodeAt, size_t modrmAt) {
  uint32_t w = 0;
  auto reg = [&](int r, bool byte) { w |= 1u << (byte ? (r & 3) : r); };
  const uint8_t op = b[opcodeAt];
  const bool twoByte = e.opcode.size() >= 2 && e.opcode[0] == 0x0F;
  const uint8_t op2 = twoByte ? b[opcodeAt + 1] : 0;
  if (!twoByte) {
    if ((op >= 0x40 && op <= 0x4F) || (op >= 0x58 && op <= 0x5F) || (op >= 0xB8 && op <= 0xBF)) reg(op & 7, false);
    if (op >= 0x90 && op <= 0x97) w |= 1u << (op & 7) | 1u << EAXr;
    if (op >= 0xB0 && op <= 0xB7) reg(op & 7, true);
    if (op < 0x40 && (op & 7) >= 4) w |= 1u << EAXr;  // ALU on AL/EAX; DAA, DAS, AAA, AAS
    if (op == 0xA0 || op == 0xA1 || op == 0x98 || op == 0x9F || op == 0xD4 || op == 0xD5 || op == 0xD7)
      w |= 1u << EAXr;
    if (op == 0x99) w |= 1u << EDXr;
    if ((op == 0xF6 || op == 0xF7) && e.reg >= 4) w |= 1u << EAXr | 1u << EDXr;
  } else {
    if (op2 >= 0xC8 && op2 <= 0xCF) reg(op2 & 7, false);
    if (op2 == 0xB0 || op2 == 0xB1) w |= 1u << EAXr;
  }
  if (e.operand != Operand::None) {
    const int modrm = b[modrmAt];
    const bool byte = e.width == 1;
    // MOVZX, MOVSX, LEA, IMUL, BSF and BSR write a whole register whatever the source.
    const bool wholeDest = (twoByte && (op2 == 0xB6 || op2 == 0xB7 || op2 == 0xBE || op2 == 0xBF ||
                                        op2 == 0xAF || op2 == 0xBC || op2 == 0xBD)) ||
                           (!twoByte && (op == 0x8D || op == 0x69 || op == 0x6B));
    if (e.reg < 0) reg((modrm >> 3) & 7, byte && !wholeDest);
    if ((modrm >> 6) == 3) reg(modrm & 7, byte);
  }
  return w;
}

// The families of the hot instructions: moves, the ALU, INC/DEC, LEA, the extensions,
// SETcc, the shifts and rotates, NOT, NEG, the multiplies, XCHG, CWDE and CDQ.
bool IsHot(const std::string& m) {
  static const char* const Hot[] = {"MOV",  "ADD", "OR",  "ADC", "SBB", "AND", "SUB",   "XOR",   "CMP", "TEST",
                                    "INC",  "DEC", "LEA", "MOVZX", "MOVSX", "ROL", "ROR", "RCL", "RCR", "SHL",
                                    "SHR",  "SAL", "SAR", "NOT", "NEG", "MUL", "IMUL", "XCHG", "CWDE", "CDQ"};
  for (const char* h : Hot)
    if (m == h) return true;
  return Starts(m, "SET");
}

// How a memory operand is addressed.
enum class Recipe { BaseDisp8, BaseDisp32, Absolute, BaseIndex, IndexOnly, StackDisp8, Anything };

}  // namespace

const char* ShapeName(Shape s) {
  switch (s) {
    case Shape::StraightRuns: return "StraightRuns";
    case Shape::ForwardBranches: return "ForwardBranches";
    case Shape::CountedLoops: return "CountedLoops";
    case Shape::CallsAndReturns: return "CallsAndReturns";
    case Shape::FlagReaders: return "FlagReaders";
    case Shape::Mixed: return "Mixed";
  }
  return "?";
}

const ProgramInstr* Program::At(uint32_t at) const {
  const auto it = std::lower_bound(instrs.begin(), instrs.end(), at,
                                   [](const ProgramInstr& i, uint32_t a) { return i.at < a; });
  return it != instrs.end() && it->at == at ? &*it : nullptr;
}

Case Program::AsCase(const ProgramInstr& i, const CpuState& s) const {
  Case c;
  c.bytes.assign(code.begin() + static_cast<long>(i.offset), code.begin() + static_cast<long>(i.offset + i.length));
  c.opcodeAt = i.opcodeAt;
  c.modrmAt = i.modrmAt;
  c.immAt = i.immAt;
  c.in = s;
  return c;
}

std::string Program::Listing() const {
  std::string out;
  for (const ProgramInstr& i : instrs) {
    std::string bytes;
    for (size_t k = 0; k < i.length; ++k) bytes += (k ? " " : "") + Hex(code[i.offset + k], 2);
    bytes.resize(std::max<size_t>(bytes.size(), 36), ' ');
    out += "    " + Hex(i.at, 8) + "  " + bytes + "  " + (i.encoding ? i.encoding->name : "?") + "\n";
  }
  return out;
}

// What an item may do where it is placed.
struct ProgramMaker::Context {
  uint32_t forbidden = 1u << ESPr | 1u << EBPr;  // registers it must not write
  bool inSub = false;  // inside a subroutine: the return address is on the stack
  bool inLoop = false;
  bool plain = false;  // only the hot instructions, without a prefix: the longest blocks
};

// One program being made.
class ProgramMaker::Build {
 public:
  Build(const ProgramMaker& maker, uint64_t seed) : m_(maker), gen_(seed) {}

  Program Make(Shape shape, uint8_t* data) {
    gen_.Fill(data, DataSize);
    for (uint32_t& r : p_.start.regs) r = gen_.Value();
    p_.start.regs[EBPr] = DataBase;
    p_.start.regs[ESPr] = StackTop;
    p_.start.eflags = 0x7202 | (static_cast<uint32_t>(gen_.Value()) & (FlagBits | 0x400));
    p_.start.eip = CodeBase;
    const bool calls = shape == Shape::CallsAndReturns || shape == Shape::Mixed;
    // Subroutines first, behind a jump to the main part, so that calls know their targets.
    size_t overSubs = 0;
    if (calls) {
      overSubs = Jump(Named("JMP rel32"));
      const int subs = 1 + static_cast<int>(gen_.Below(3));
      for (int s = 0; s < subs; ++s) Subroutine();
      Patch(overSubs);
    }
    const Context top;
    undefined_ = 0;
    switch (shape) {
      case Shape::StraightRuns: {
        Context run = top;
        run.plain = Below(2) != 0;
        for (int n = 40 + static_cast<int>(gen_.Below(100)); n > 0 && !Full(); --n)
          gen_.Below(10) ? Hot(run) : StackPair(run);
        break;
      }
      case Shape::ForwardBranches:
        for (int n = 8 + static_cast<int>(gen_.Below(16)); n > 0 && !Full(); --n)
          gen_.Below(5) < 2 ? ForwardBranch(top) : HotRun(top, 1 + static_cast<int>(gen_.Below(4)));
        break;
      case Shape::CountedLoops:
        for (int n = 2 + static_cast<int>(gen_.Below(4)); n > 0 && !Full(); --n) {
          HotRun(top, static_cast<int>(gen_.Below(4)));
          Loop(top);
        }
        break;
      case Shape::CallsAndReturns:
        for (int n = 6 + static_cast<int>(gen_.Below(10)); n > 0 && !Full(); --n) {
          const uint32_t pick = gen_.Below(10);
          if (pick < 4) Call(top);
          else if (pick < 5) Loop(top);
          else HotRun(top, 1 + static_cast<int>(gen_.Below(3)));
        }
        break;
      case Shape::FlagReaders:
        for (int n = 15 + static_cast<int>(gen_.Below(30)); n > 0 && !Full(); --n) {
          FlagReader(top);
          HotRun(top, static_cast<int>(gen_.Below(2)));
        }
        break;
      case Shape::Mixed:
        for (int n = 15 + static_cast<int>(gen_.Below(25)); n > 0 && !Full(); --n) AnyItem(top, true);
        break;
    }
    p_.end = Here();
    Fixed(Named("JMP rel8"), {0xEB, 0xFE}, 0, 1);
    p_.uncertain = m_.legacy_ ? 0 : undefined_;
    if (p_.code.size() > CodePage - 16) throw std::logic_error("the program outgrew its page");
    return std::move(p_);
  }

 private:
  uint32_t Here() const { return CodeBase + static_cast<uint32_t>(p_.code.size()); }
  bool Full() const { return p_.code.size() > ProgramLimit - 0x300; }
  uint32_t Below(uint32_t n) { return gen_.Below(n); }
  template <typename T>
  const T& Pick(const std::vector<T>& from) { return from[Below(static_cast<uint32_t>(from.size()))]; }

  const Encoding& Named(const std::string& name) const {
    for (const Encoding& e : m_.table_)
      if (e.name == name) return e;
    throw std::logic_error("no encoding " + name);
  }

  // Appends one instruction and follows its effect on the flags the profile leaves undefined.
  void Emit(const Encoding& e, const std::vector<uint8_t>& bytes, size_t opcodeAt, size_t modrmAt, size_t immAt) {
    ProgramInstr i;
    i.at = Here();
    i.offset = p_.code.size();
    i.length = bytes.size();
    i.encoding = &e;
    i.opcodeAt = opcodeAt;
    i.modrmAt = modrmAt;
    i.immAt = immAt;
    p_.code.insert(p_.code.end(), bytes.begin(), bytes.end());
    p_.instrs.push_back(i);
    written_ |= RegsWritten(e, bytes, opcodeAt, modrmAt);
    const FlagUse use = FlagUseOf(e);
    undefined_ = (undefined_ & ~use.defines) | e.undefinedFlags;
  }
  // An instruction of fixed bytes (no prefix).
  void Fixed(const Encoding& e, const std::vector<uint8_t>& bytes, size_t modrmAt, size_t immAt) {
    Emit(e, bytes, 0, modrmAt, immAt);
  }

  // Before an instruction of the profile that reads a flag an earlier one left undefined:
  // a CMP that defines all six.
  void DefineFlagsFor(const Encoding& e) {
    if (m_.legacy_ || (FlagUseOf(e).reads & undefined_) == 0) return;
    Fixed(Named("CMP r/m32, imm8"), {0x83, static_cast<uint8_t>(0xF8 | Below(8)), static_cast<uint8_t>(gen_.Value())}, 1, 2);
  }

  // The immediate of an instruction, drawn to the edges.
  uint32_t Immediate(const Encoding& e) {
    uint32_t imm = gen_.Value();
    if (e.needs & NeedMoffs) imm = DataBase + Below(Reach);
    if (e.needs & NeedShiftCount) {
      static constexpr uint32_t Counts[] = {0, 1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33};
      imm = Below(2) ? Counts[Below(std::size(Counts))] : Below(256);
    }
    if ((e.needs & NeedNonZeroImmediate) && (imm & 0xFF) == 0) imm |= 1;
    return imm;
  }

  Recipe PickRecipe(const Encoding& e, const Context& c, bool prelude) {
    const std::string m = Mnemonic(e);
    if (m == "LEA" || m == "NOP") return Recipe::Anything;  // no access: any address
    std::vector<Recipe> choices = {Recipe::BaseDisp8, Recipe::BaseDisp32, Recipe::Absolute};
    if (prelude) choices.insert(choices.end(), {Recipe::BaseIndex, Recipe::IndexOnly, Recipe::BaseIndex});
    // Not in a subroutine (the return address), nor for POP r/m (its address uses ESP after the pop).
    if (!c.inSub && e.opcode[0] != 0x8F) choices.push_back(Recipe::StackDisp8);
    return Pick(choices);
  }

  // Appends the ModR/M byte and what follows it for a memory operand; returns the index
  // register an AND must bound first, or -1.
  int MemOperand(std::vector<uint8_t>& b, int reg, Recipe r) {
    auto disp32 = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    const auto field = static_cast<uint8_t>(reg << 3);
    const int index = IndexRegs[Below(2)];
    const auto sib = static_cast<uint8_t>(Below(4) << 6 | index << 3 | EBPr);
    switch (r) {
      case Recipe::BaseDisp8:
        b.insert(b.end(), {static_cast<uint8_t>(0x45 | field), static_cast<uint8_t>(Below(0x7D))});
        return -1;
      case Recipe::BaseDisp32:
        b.push_back(static_cast<uint8_t>(0x85 | field));
        disp32(Below(Reach));
        return -1;
      case Recipe::Absolute:
        b.push_back(static_cast<uint8_t>(0x05 | field));
        disp32(DataBase + Below(Reach));
        return -1;
      case Recipe::BaseIndex:  // [EBP + index * scale + disp8]
        b.insert(b.end(), {static_cast<uint8_t>(0x44 | field), sib, static_cast<uint8_t>(Below(0x7D))});
        return index;
      case Recipe::IndexOnly:  // [index * scale + disp32]
        b.insert(b.end(), {static_cast<uint8_t>(0x04 | field), sib});
        disp32(DataBase + Below(0x100));
        return index;
      case Recipe::StackDisp8:  // [ESP + disp8]
        b.insert(b.end(), {static_cast<uint8_t>(0x44 | field), 0x24, static_cast<uint8_t>(Below(0x7D))});
        return -1;
      case Recipe::Anything: {
        const int mod = static_cast<int>(Below(3)), rm = static_cast<int>(Below(8));
        b.push_back(static_cast<uint8_t>(mod << 6 | field | rm));
        const bool sibByte = rm == 4;
        if (sibByte) b.push_back(static_cast<uint8_t>(gen_.Value()));
        const bool noBase = mod == 0 && (rm == 5 || (sibByte && (b.back() & 7) == 5));
        if (mod == 1) b.push_back(static_cast<uint8_t>(gen_.Value()));
        if (mod == 2 || noBase) disp32(gen_.Value());
        return -1;
      }
    }
    return -1;
  }

  // One instruction of encoding `e` with operands drawn for the context; false when the
  // draw would write a register the context keeps (nothing is emitted then).
  // `prelude`: a memory operand may use an index register bounded by an AND right before.
  bool Instr(const Encoding& e, const Context& c, bool prelude = true) {
    std::vector<uint8_t> b(e.prefixes.begin(), e.prefixes.end());
    bool memory = false;
    if (e.operand == Operand::MemOnly) memory = true;
    if (e.operand == Operand::ModRM) memory = !(e.needs & NeedBitOffset) && Below(2);
    const Recipe recipe = memory ? PickRecipe(e, c, prelude) : Recipe::Anything;
    if (memory && e.overrides && !c.plain && Below(16) == 0) {
      static constexpr uint8_t Flat[] = {0x26, 0x36, 0x3E, 0x64, 0x65};  // ES SS DS FS GS (GS stores are dropped)
      const uint8_t seg = Flat[Below(e.writesRm ? 4 : 5)];
      b.insert(b.begin() + Below(static_cast<uint32_t>(b.size()) + 1), seg);
    }
    if (e.anyPrefixOrder)
      for (size_t i = b.size(); i > 1; --i) std::swap(b[i - 1], b[Below(static_cast<uint32_t>(i))]);
    const size_t opcodeAt = b.size();
    b.insert(b.end(), e.opcode.begin(), e.opcode.end());
    const size_t modrmAt = b.size();
    int index = -1;
    if (e.operand != Operand::None) {
      const int reg = e.reg >= 0 ? e.reg : static_cast<int>(Below(8));
      if (memory) index = MemOperand(b, reg, recipe);
      else b.push_back(static_cast<uint8_t>(0xC0 | reg << 3 | Below(8)));
    }
    const size_t immAt = b.size();
    const uint32_t imm = Immediate(e);
    for (int i = 0; i < e.imm; ++i) b.push_back(static_cast<uint8_t>(imm >> (8 * i)));
    if (RegsWritten(e, b, opcodeAt, modrmAt) & c.forbidden) return false;
    if (index >= 0)
      Fixed(Named("AND r/m32, imm8"), {0x83, static_cast<uint8_t>(0xE0 | index), IndexMask}, 1, 2);
    DefineFlagsFor(e);
    Emit(e, b, opcodeAt, modrmAt, immAt);
    return true;
  }

  // A random instruction of `pool` that suits the context.
  void From(const std::vector<const Encoding*>& pool, const Context& c, bool prelude = true) {
    for (int attempt = 0; attempt < 32; ++attempt)
      if (Instr(*Pick(pool), c, prelude)) return;
  }
  // Mostly the instructions the decoders give forms of, so that the blocks grow long; now
  // and then their 16-bit forms or another instruction, which may end a block.
  void Hot(const Context& c) {
    const uint32_t pick = c.plain ? 20 : Below(20);
    if (pick < 1 && !m_.cold_.empty()) return From(m_.cold_, c);
    if (pick < 2 && !m_.hotWords_.empty()) return From(m_.hotWords_, c);
    From(m_.hot_, c);
  }
  void HotRun(const Context& c, int n) {
    for (int i = 0; i < n; ++i) Hot(c);
  }

  // A push, a few instructions, and a pop of the same width: the stack stays balanced.
  void StackPair(const Context& c) {
    const bool word = !m_.legacy_ && !c.plain && Below(8) == 0;
    // Mostly of a register or an immediate (PUSHFD and the r/m forms less often).
    const bool registers = c.plain || Below(4) != 0;
    std::vector<const Encoding*> pushes, pops;
    auto fits = [&](const Encoding& e) {
      const bool plainForm = e.operand == Operand::None && Mnemonic(e) != "PUSHFD";
      return IsWordForm(e) == word && (plainForm || !registers);
    };
    for (const Encoding* e : m_.pushes_)
      if (fits(*e)) pushes.push_back(e);
    for (const Encoding* e : m_.pops_)
      if (fits(*e)) pops.push_back(e);
    From(pushes, c);
    HotRun(c, static_cast<int>(Below(4)));
    for (int attempt = 0; attempt < 64; ++attempt)
      if (Instr(*Pick(pops), c)) return;
    throw std::logic_error("no pop fits");
  }

  // A jump to an address `Patch` gives later; returns where its displacement is.
  size_t Jump(const Encoding& e) {
    DefineFlagsFor(e);
    std::vector<uint8_t> b(e.opcode.begin(), e.opcode.end());
    const size_t immAt = b.size();
    b.resize(b.size() + static_cast<size_t>(e.imm), 0);
    Emit(e, b, 0, 0, immAt);
    return p_.instrs.size() - 1;
  }
  // Points the jump `instr` at the current address.
  void Patch(size_t instr) {
    const ProgramInstr& j = p_.instrs[instr];
    const int64_t rel = int64_t{Here()} - (j.at + j.length);
    const int width = static_cast<int>(j.length - j.immAt);
    if (width == 1 && (rel < -128 || rel > 127)) throw std::logic_error("short jump out of reach");
    for (int i = 0; i < width; ++i) p_.code[j.offset + j.immAt + static_cast<size_t>(i)] = static_cast<uint8_t>(rel >> (8 * i));
  }
  // A jump back to `target`: the short form when it reaches (and mostly then).
  void JumpBack(const std::string& cc, uint32_t target) {
    const bool near = int64_t{target} - (Here() + 2) >= -128 && Below(4) != 0;
    const Encoding& e = Named("J" + cc + (near ? " rel8" : " rel32"));
    std::vector<uint8_t> b(e.opcode.begin(), e.opcode.end());
    const size_t immAt = b.size();
    const auto rel = static_cast<uint32_t>(int64_t{target} - (Here() + b.size() + static_cast<size_t>(e.imm)));
    for (int i = 0; i < e.imm; ++i) b.push_back(static_cast<uint8_t>(rel >> (8 * i)));
    Emit(e, b, 0, 0, immAt);
  }

  // A forward jump over a few instructions to the middle of the run after them: the block
  // that falls through goes on past its target, so a taken jump enters it half-way.
  void ForwardBranch(const Context& c) {
    const uint32_t kind = Below(20);
    const bool shortForm = Below(3) != 0;
    const Encoding* e = nullptr;
    if (kind < 3) {
      e = &Named(shortForm ? "JMP rel8" : "JMP rel32");
    } else if (kind < 5) {
      e = &Named("JECXZ rel8");
    } else {
      std::vector<const Encoding*> jccs;
      for (const Encoding* j : m_.jccs_)
        if ((j->imm == 1) == shortForm) jccs.push_back(j);
      e = Pick(jccs);
    }
    const size_t jump = Jump(*e);
    const uint32_t atJump = undefined_;
    const uint32_t from = Here();
    for (int n = static_cast<int>(Below(e->imm == 1 ? 7 : 11)); n > 0; --n) {
      if (e->imm == 1 && Here() - from > 90) break;
      Hot(c);
    }
    Patch(jump);
    undefined_ |= atJump;
  }

  // A counted loop: its body and the count's test form one block that jumps to its own
  // start (unless the body branches or calls).
  void Loop(const Context& outer) {
    const uint32_t iterations = 1 + Below(8);
    const uint32_t variant = Below(5);
    std::vector<int> free;
    for (const int r : {EAXr, ECXr, EDXr, EBXr})
      if (!(outer.forbidden & (1u << r))) free.push_back(r);
    if (free.empty()) return;
    const int counter = variant == 3 ? ECXr : Pick(free);
    if (outer.forbidden & (1u << counter)) return;
    Context body = outer;
    body.inLoop = true;
    if (variant != 4) body.forbidden |= 1u << counter;
    const auto cr = static_cast<uint8_t>(counter);
    auto dword = [](std::vector<uint8_t> b, uint32_t v) {
      for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
      return b;
    };
    if (variant == 4) {  // MOV dword [EBP - 8], n
      Fixed(Named("MOV r/m32, imm32"), dword({0xC7, 0x45, static_cast<uint8_t>(CounterSlot)}, iterations), 1, 3);
    } else {
      const uint32_t first = variant == 2 ? 0 : iterations;
      Fixed(Named(std::string("MOV ") + RegNames[counter] + ", imm32"), dword({static_cast<uint8_t>(0xB8 + cr)}, first), 0, 1);
    }
    const uint32_t top = Here();
    if (!m_.legacy_) undefined_ = AllSix;  // as a later round sees them
    for (int n = 1 + static_cast<int>(Below(10)); n > 0 && !Full(); --n) {
      const uint32_t pick = Below(12);
      if (pick == 0) ForwardBranch(body);
      else if (pick == 1) StackPair(body);
      else if (pick == 2 && !body.inSub) Call(body);
      else if (pick == 3) FlagReader(body);
      else Hot(body);
    }
    switch (variant) {
      case 0:  // DEC r; JNZ top
        Fixed(Named(std::string("DEC ") + RegNames[counter]), {static_cast<uint8_t>(0x48 + cr)}, 0, 1);
        JumpBack("NE", top);
        break;
      case 1:  // SUB r, 1; JNZ top
        Fixed(Named("SUB r/m32, imm8"), {0x83, static_cast<uint8_t>(0xE8 | cr), 1}, 1, 2);
        JumpBack("NE", top);
        break;
      case 2:  // INC r; CMP r, n; JB top
        Fixed(Named(std::string("INC ") + RegNames[counter]), {static_cast<uint8_t>(0x40 + cr)}, 0, 1);
        Fixed(Named("CMP r/m32, imm8"), {0x83, static_cast<uint8_t>(0xF8 | cr), static_cast<uint8_t>(iterations)}, 1, 2);
        JumpBack(Below(2) ? "B" : "L", top);
        break;
      case 3: {  // LOOP top, when it reaches
        const int64_t rel = int64_t{top} - (Here() + 2);
        if (rel >= -128) {
          Fixed(Named("LOOP rel8"), {0xE2, static_cast<uint8_t>(rel)}, 0, 1);
        } else {
          Fixed(Named("DEC ECX"), {0x49}, 0, 1);
          JumpBack("NE", top);
        }
        break;
      }
      default:  // DEC dword [EBP - 8]; JNZ top
        Fixed(Named("DEC r/m32"), {0xFF, 0x4D, static_cast<uint8_t>(CounterSlot)}, 1, 3);
        JumpBack("NE", top);
        break;
    }
  }

  // A subroutine: a few instructions and RET. It records the registers it writes, so
  // that a loop keeps its counter out of the ones it calls.
  void Subroutine() {
    Context c;
    c.inSub = true;
    Sub s;
    s.at = Here();
    written_ = 0;
    undefined_ = m_.legacy_ ? 0 : AllSix;
    for (int n = 1 + static_cast<int>(Below(8)); n > 0; --n) {
      const uint32_t pick = Below(8);
      if (pick == 0) ForwardBranch(c);
      else if (pick == 1) StackPair(c);
      else if (pick == 2) FlagReader(c);
      else Hot(c);
    }
    Fixed(Named("RET"), {0xC3}, 0, 1);
    s.writes = written_;
    s.undefined = undefined_;
    subs_.push_back(s);
  }

  void Call(const Context& c) {
    std::vector<const Sub*> fit;
    for (const Sub& s : subs_)
      if ((s.writes & c.forbidden) == 0) fit.push_back(&s);
    if (fit.empty()) return Hot(c);
    const Sub& s = *Pick(fit);
    const Encoding& e = Named("CALL rel32");
    const auto rel = static_cast<uint32_t>(int64_t{s.at} - (Here() + 5));
    Fixed(e, {0xE8, static_cast<uint8_t>(rel), static_cast<uint8_t>(rel >> 8), static_cast<uint8_t>(rel >> 16),
              static_cast<uint8_t>(rel >> 24)}, 0, 1);
    undefined_ = s.undefined;
  }

  const Encoding* Find(const std::string& name) const {
    for (const Encoding& e : m_.table_)
      if (e.name == name) return &e;
    return nullptr;
  }

  // A result at an edge of the width: where zero, the sign or the carry changes.
  uint32_t EdgeResult(int width) {
    const uint32_t mask = width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
    const uint32_t sign = (mask >> 1) + 1;
    const uint32_t edges[] = {0, 1, mask, mask - 1, sign - 1, sign, sign + 1};
    return edges[Below(std::size(edges))];
  }

  void MoveImmediate(int r, uint32_t v) {
    Fixed(Named(std::string("MOV ") + RegNames[r] + ", imm32"),
          {static_cast<uint8_t>(0xB8 + r), static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
           static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)}, 0, 1);
  }

  // A noted operation whose operands are loaded right before it, drawn so that its result
  // lands on an edge (zero, the sign, the carry, equal operands): the edges a reader of
  // the flags tells apart.
  void EdgeOperation(const Context& c) {
    static constexpr const char* Alu[9] = {"ADD", "OR", "ADC", "SBB", "AND", "SUB", "XOR", "CMP", "TEST"};
    std::vector<int> regs, low;
    for (int r = 0; r < 8; ++r)
      if (!(c.forbidden & (1u << r))) (r < 4 ? low : regs).push_back(r);
    regs.insert(regs.end(), low.begin(), low.end());
    if (low.empty()) return From(m_.writers_, c);
    static constexpr uint32_t Kinds[] = {0, 0, 1, 2};  // register pairs, an immediate, INC/DEC
    const uint32_t kind = Kinds[Below(4)];
    if (kind == 2) {  // INC or DEC of a register at an edge
      const int r = Pick(regs);
      static constexpr uint32_t Edges[] = {0x7FFFFFFF, 0x80000000, 0, 0xFFFFFFFF, 1, 0x7F, 0x80, 0xFF};
      MoveImmediate(r, Edges[Below(std::size(Edges))]);
      const bool dec = Below(2);
      Fixed(Named(std::string(dec ? "DEC " : "INC ") + RegNames[r]), {static_cast<uint8_t>((dec ? 0x48 : 0x40) + r)}, 0, 1);
      return;
    }
    // Mostly the operations the profile notes; ADC and SBB read the carry they are given.
    static constexpr int Ops[] = {0, 0, 0, 5, 5, 5, 7, 7, 7, 1, 4, 6, 2, 3, 8};
    int k = Ops[Below(std::size(Ops))];
    if (kind == 1 && k == 8) k = 7;  // no TEST r/m32, imm8
    const std::string op = Alu[k];
    const bool adds = k == 0 || k == 2, subtracts = k == 3 || k == 5 || k == 7;
    int width = Below(2) ? 1 : 4;
    if (Below(4) == 0) width = 2;
    const std::string form = kind == 0 ? (width == 1 ? " r/m8, r8" : " r/m32, r32") : (width == 1 ? " r/m8, imm8" : " r/m32, imm8");
    // The profile's table names the byte immediate form after its opcode (0x80 or its alias 0x82).
    const Encoding* e = Find((width == 2 ? "66 " : "") + op + form + (width == 1 && kind == 1 && !m_.legacy_ ? " (128)" : ""));
    if (!e) {
      width = 4;
      e = &Named(op + (kind == 0 ? " r/m32, r32" : " r/m32, imm8"));
    }
    const uint32_t result = EdgeResult(width);
    const uint32_t a = gen_.Value();
    std::vector<uint8_t> b;  // opcode, ModR/M and the immediate, if any
    if (kind == 0) {
      const int ra = width == 1 ? Pick(low) : Pick(regs);
      const int rb = Below(4) == 0 ? ra : (width == 1 ? Pick(low) : Pick(regs));
      uint32_t bv = gen_.Value();
      if (adds) bv = result - a;
      if (subtracts) bv = Below(3) == 0 ? a : a - result;
      MoveImmediate(ra, a);
      if (rb != ra) MoveImmediate(rb, bv);
      const auto opcode = static_cast<uint8_t>(k == 8 ? (width == 1 ? 0x84 : 0x85) : k * 8 + (width == 1 ? 0 : 1));
      b = {opcode, static_cast<uint8_t>(0xC0 | rb << 3 | ra)};
    } else {
      const int ra = width == 1 ? Pick(low) : Pick(regs);
      static constexpr int8_t Small[] = {0, 1, -1, 2, 0x7F, -0x80, -2};
      const int8_t imm = Below(2) ? Small[Below(std::size(Small))] : static_cast<int8_t>(gen_.Value());
      const auto sx = static_cast<uint32_t>(int32_t{imm});
      uint32_t av = a;
      if (adds) av = result - sx;
      if (subtracts) av = result + sx;
      MoveImmediate(ra, av);
      b = {static_cast<uint8_t>(width == 1 ? 0x80 : 0x83), static_cast<uint8_t>(0xC0 | k << 3 | ra), static_cast<uint8_t>(imm)};
    }
    if (width == 2) b.insert(b.begin(), 0x66);
    const size_t opcodeAt = width == 2 ? 1 : 0;
    DefineFlagsFor(*e);
    Emit(*e, b, opcodeAt, opcodeAt + 1, opcodeAt + 2);
  }

  // An operation the 80386 profile notes lazily, perhaps an instruction that keeps the
  // flags (or INC/DEC, which keep CF) and then a reader of the flags.
  void FlagReader(const Context& c) {
    if (Below(4)) EdgeOperation(c);
    else From(m_.writers_, c);
    const uint32_t between = Below(4);
    if (between == 0) From(m_.keepers_, c, false);
    if (between == 1) {
      for (int attempt = 0; attempt < 8; ++attempt) {
        const int r = static_cast<int>(Below(8));
        if (c.forbidden & (1u << r)) continue;
        const std::string name = std::string(Below(2) ? "INC " : "DEC ") + RegNames[r];
        Fixed(Named(name), {static_cast<uint8_t>((name[0] == 'I' ? 0x40 : 0x48) + r)}, 0, 1);
        break;
      }
    }
    const uint32_t reader = Below(10);
    if (reader < 2) {
      ForwardBranch(c);
    } else if (reader < 5) {
      From(m_.setccs_, c, false);
    } else if (reader == 6) {  // PUSHFD and a pop
      Context pair = c;
      const Encoding& push = Named("PUSHFD");
      DefineFlagsFor(push);
      Fixed(push, {0x9C}, 0, 1);
      for (int attempt = 0; attempt < 64; ++attempt) {
        const Encoding& pop = *Pick(m_.pops_);
        if (!IsWordForm(pop) && Instr(pop, pair, false)) break;
      }
    } else {
      From(m_.readers_, c, false);
    }
  }

  // Any item; `loops`: loops too.
  void AnyItem(const Context& c, bool loops) {
    const uint32_t pick = Below(12);
    if (pick < 2) ForwardBranch(c);
    else if (pick < 3 && loops) Loop(c);
    else if (pick < 5) Call(c);
    else if (pick < 6) StackPair(c);
    else if (pick < 8) FlagReader(c);
    else HotRun(c, 1 + static_cast<int>(Below(4)));
  }

  struct Sub {
    uint32_t at = 0;
    uint32_t writes = 0;
    uint32_t undefined = 0;
  };
  const ProgramMaker& m_;
  Generator gen_;
  Program p_;
  std::vector<Sub> subs_;
  uint32_t written_ = 0;
  uint32_t undefined_ = 0;  // flags an instruction of the profile may have left undefined
};

ProgramMaker::ProgramMaker(const std::vector<Encoding>& table, bool legacy) : table_(table), legacy_(legacy) {
  constexpr unsigned Handled = NeedMoffs | NeedShiftCount | NeedBitOffset | NeedNonZeroImmediate;
  for (const Encoding& e : table) {
    const std::string m = Mnemonic(e);
    const bool setcc = e.group == Group::Control && Starts(m, "SET");
    const bool plain = e.group == Group::Data || e.group == Group::Alu || e.group == Group::Unary ||
                       e.group == Group::Shift || e.group == Group::Flags;
    if ((plain || setcc) && (e.needs & ~Handled) == 0) {
      // MOV with a direct offset has no decoded form: among the others.
      const bool decoded = IsHot(m) && e.name.find("moffs") == std::string::npos;
      (!decoded ? cold_ : IsWordForm(e) ? hotWords_ : hot_).push_back(&e);
      static const char* const Noted[] = {"ADD", "SUB", "CMP", "AND", "OR", "XOR", "TEST", "INC", "DEC"};
      for (const char* n : Noted)
        if (m == n && e.group == Group::Alu) writers_.push_back(&e);
      if (m == "ADC" || m == "SBB" || m == "RCL" || m == "RCR" || m == "CMC" || m == "LAHF") readers_.push_back(&e);
      if (setcc) setccs_.push_back(&e);
      const FlagUse use = FlagUseOf(e);
      if (use.reads == 0 && use.defines == 0 && e.undefinedFlags == 0 && (m == "MOV" || m == "LEA" || m == "MOVZX" ||
                                                                         m == "MOVSX" || m == "NOP" || m == "XCHG"))
        keepers_.push_back(&e);
    }
    if (e.group == Group::Control && m.size() > 1 && m[0] == 'J' && m != "JMP" && m != "JECXZ")
      jccs_.push_back(&e);
    if (e.group == Group::Stack && e.operand != Operand::MemOnly) {
      if ((m == "PUSH" || m == "PUSHFD") && !(e.needs & ~NeedStack)) pushes_.push_back(&e);
      if (m == "POP" && !(e.needs & ~(NeedStack | NeedNoEspBase))) pops_.push_back(&e);
    }
  }
}

Program ProgramMaker::Make(Shape shape, uint64_t seed, uint8_t* data) const {
  Build b(*this, seed);
  return b.Make(shape, data);
}

}  // namespace zavik::diff
