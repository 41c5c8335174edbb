// Random instruction streams on the decoded blocks and on the reference loop, under both
// rule sets: straight runs of the hot instructions (register and memory operands at both
// widths, the flag setters and their readers, the multiply and divide), forward jumps
// that end blocks, calls and returns, frames, counted loops that branch back into
// themselves (also LOOP), the string instructions, reads across the end of the data and
// through a selector that reaches the code, and budgets of a random length that end runs
// inside blocks. Under the 80386 rules the streams also hold prefixed instructions: the
// word forms under 0x66, the multi-byte NOPs, segment overrides on memory operands, LOCK,
// and REP STOS/MOVS, so that budgets end between a prefix and its instruction too. The
// legacy rules also run with the comparison trace switched on and off between runs, and
// with a write watch that moves every store of the streams out of the data's write window.
// After every run both machines must be the same: registers, flags, EIP, the count,
// InstrStart, the trace ring, the instruction bytes, the prefix state, the data memory and
// the log.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/decoder.h"
#include "support/sanitizer.h"
#include "support/testkit.h"

namespace zavik {
namespace {

// Registers a stream may write: not ESP (the stack) nor EBX (the memory operands' base).
constexpr uint8_t Writable[] = {EAX, ECX, EDX, ESI, EDI, EBP};

// The data's size in the stream images, and where the streams' memory operands lie.
constexpr uint32_t DataSize = 0x10000;
constexpr uint32_t StackTop = 0x8000;

class Stream {
 public:
  // Under the legacy rules (`legacy`) no parity condition is drawn (the program would end
  // there), and the forms only those rules run are drawn too: C6/C7 with any reg field,
  // F6/F7 /1, a data selector that reads the code. Under the 80386 rules the prefixed
  // instructions are mixed in.
  Stream(uint32_t seed, bool legacy) : random_(seed), legacy_(legacy) {}

  std::string Make(int length) {
    code_.clear();
    // EBX points into the data; ECX counts the loops; ESP points at the stack's top.
    Bytes({0xBB, 0x00, 0x01, 0x00, 0x00});
    Bytes({0xBC});
    Dword(StackTop);
    // Under the 80386 rules FS is the null selector and GS that of CS: reads through them
    // reach the code.
    if (!legacy_) Bytes({0x31, 0xC0, 0x8E, 0xE0, 0x8C, 0xC8, 0x8E, 0xE8});
    for (int i = 0; i < length; ++i) One();
    // Under the legacy rules a divide by zero inside the last block stops the run.
    if (legacy_) Bytes({0x40, 0xBE, 0x00, 0x00, 0x00, 0x00, 0xF7, 0xF6});
    Bytes({0xEB, 0xFE});  // the end: a jump to itself ends every tick
    return code_;
  }

 private:
  uint8_t Reg() { return Writable[Below(sizeof Writable)]; }
  uint8_t AnyReg() { return static_cast<uint8_t>(Below(8)); }
  // A byte register a stream may write: AL, CL, DL, AH, CH, DH (not BL nor BH: EBX).
  uint8_t ByteReg() {
    static constexpr uint8_t regs[] = {0, 1, 2, 4, 5, 6};
    return regs[Below(sizeof regs)];
  }
  uint8_t Condition() {
    if (!legacy_) return static_cast<uint8_t>(Below(16));
    const uint8_t c = static_cast<uint8_t>(Below(14));
    return c >= 0xA ? static_cast<uint8_t>(c + 2) : c;
  }
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(random_() % n); }
  uint8_t Byte() { return static_cast<uint8_t>(random_()); }
  void Bytes(std::initializer_list<uint8_t> bytes) {
    for (const uint8_t b : bytes) code_.push_back(static_cast<char>(b));
  }
  void Dword(uint32_t v) {
    for (int i = 0; i < 4; ++i) code_.push_back(static_cast<char>(v >> (8 * i)));
  }
  // A register-to-register ModR/M byte: reg field r, register operand rm.
  static uint8_t RegRm(uint8_t r, uint8_t rm) { return static_cast<uint8_t>(0xC0 | (r << 3) | rm); }
  // [EBX + disp8] with reg field r; disp8 keeps inside the first 256 bytes past EBX.
  void MemOperand(uint8_t r) { Bytes({static_cast<uint8_t>(0x43 | (r << 3)), static_cast<uint8_t>(Below(0x7C))}); }
  // A register (rm: one the stream may write) or [EBX + disp8], with reg field r.
  void RmOperand(uint8_t r, uint8_t rm) {
    if (Below(2)) {
      Bytes({RegRm(r, rm)});
    } else {
      MemOperand(r);
    }
  }

  void Word(uint32_t v) { Bytes({static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}); }

  // Word instructions under 0x66: MOV, MOV with an immediate, the eight operations in
  // their forms, TEST, INC/DEC of memory, the shifts; and a few that keep their general
  // form (CWD, a word PUSH and POP).
  void WordInstruction() {
    const uint8_t alu = static_cast<uint8_t>(Below(8) << 3);
    Bytes({0x66});
    switch (Below(14)) {
      case 0: Bytes({0x89}); MemOperand(AnyReg()); break;
      case 1: Bytes({0x8B}); MemOperand(Reg()); break;
      case 2: Bytes({0x89, RegRm(AnyReg(), Reg())}); break;
      case 3: Bytes({0xC7}); MemOperand(0); Word(Byte() * 0x101u); break;
      case 4: Bytes({static_cast<uint8_t>(0xB8 + Reg())}); Word(static_cast<uint32_t>(random_())); break;
      case 5: Bytes({static_cast<uint8_t>(alu | 1), RegRm(AnyReg(), Reg())}); break;
      case 6: Bytes({static_cast<uint8_t>(alu | 3)}); MemOperand(Reg()); break;
      case 7: Bytes({static_cast<uint8_t>(alu | 1)}); MemOperand(AnyReg()); break;
      case 8: Bytes({0x83, RegRm(static_cast<uint8_t>(alu >> 3), Reg()), Byte()}); break;
      case 9: Bytes({0x81}); MemOperand(static_cast<uint8_t>(alu >> 3)); Word(static_cast<uint32_t>(random_())); break;
      case 10: Bytes({static_cast<uint8_t>(alu | 5)}); Word(static_cast<uint32_t>(random_())); break;
      case 11: Bytes({0x85, RegRm(AnyReg(), AnyReg())}); break;
      case 12: {
        const uint8_t shapes[] = {0xC1, 0xD1, 0xD3};
        const uint8_t shape = shapes[Below(3)];
        Bytes({shape, RegRm(static_cast<uint8_t>(Below(8)), Reg())});
        if (shape == 0xC1) Bytes({Byte()});
        break;
      }
      default: {
        const uint8_t forms[][2] = {{0xFF, 0x43}, {0xFF, 0x4B}, {0xF7, 0x43}, {0xA9, 0}, {0x99, 0}, {0x50, 0x66}};
        const auto& f = forms[Below(6)];
        if (f[0] == 0xA9) {
          Bytes({0xA9}); Word(static_cast<uint32_t>(random_()));
        } else if (f[0] == 0x99) {
          Bytes({0x99});
        } else if (f[0] == 0x50) {
          Bytes({static_cast<uint8_t>(0x50 + AnyReg()), 0x66, static_cast<uint8_t>(0x58 + Reg())});
        } else {
          Bytes({f[0], f[1], static_cast<uint8_t>(Below(0x7C))});
          if (f[0] == 0xF7) Word(static_cast<uint32_t>(random_()));
        }
        break;
      }
    }
  }

  // The NOPs compilers pad with, some under two or three prefixes.
  void Nop() {
    switch (Below(6)) {
      case 0: Bytes({0x66, 0x90}); break;
      case 1: Bytes({0x0F, 0x1F, 0x44, 0x00, 0x00}); break;
      case 2: Bytes({0x66, 0x0F, 0x1F, 0x44, 0x00, 0x00}); break;
      case 3: Bytes({0x66, 0x2E, 0x0F, 0x1F, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00}); break;
      case 4: Bytes({0x66, 0x66, 0x2E, 0x0F, 0x1F, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00}); break;
      default: Bytes({0x90}); break;
    }
  }

  // A segment override on a memory operand: reads through every segment, writes through
  // those that reach the data; a word one, and LOCK.
  void Override() {
    const uint8_t readable[] = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65};
    const uint8_t writable[] = {0x26, 0x36, 0x3E};
    switch (Below(5)) {
      case 0: Bytes({readable[Below(6)], 0x8B}); MemOperand(Reg()); break;
      case 1: Bytes({writable[Below(3)], 0x89}); MemOperand(AnyReg()); break;
      case 2: Bytes({writable[Below(3)], static_cast<uint8_t>((Below(8) << 3) | 1)}); MemOperand(AnyReg()); break;
      case 3: Bytes({writable[Below(3)], 0x66, 0x89}); MemOperand(AnyReg()); break;
      default: Bytes({0xF0, 0x01}); MemOperand(AnyReg()); break;
    }
  }

  // REP STOS or MOVS of a few elements (none at times) inside the data, ECX kept.
  void RepeatedString() {
    const uint8_t ops[] = {0xAA, 0xAB, 0xA4, 0xA5};
    Bytes({0x51, 0x56, 0x57});  // PUSH ECX, ESI, EDI
    Bytes({0x8D, 0x7B, static_cast<uint8_t>(Below(0x40))});  // LEA EDI, [EBX + d]
    Bytes({0x8D, 0x73, static_cast<uint8_t>(Below(0x40))});  // LEA ESI, [EBX + d]
    Bytes({0xB9}); Dword(Below(9));
    if (Below(4) == 0) Bytes({0x66});
    Bytes({0xF3, ops[Below(4)]});
    Bytes({0x5F, 0x5E, 0x59});  // POP EDI, ESI, ECX
  }

  void Prefixed() {
    if (Below(2) == 0) {  // a random value in a register, for the operands of what follows
      Bytes({static_cast<uint8_t>(0xB8 + Reg())});
      Dword(static_cast<uint32_t>(random_()));
    }
    switch (Below(4)) {
      case 0: Nop(); break;
      case 1: Override(); break;
      case 2: RepeatedString(); break;
      default: WordInstruction(); break;
    }
    // PUSHF, POP [EBX + d]: the flags kept in a part of the data the other stores leave alone.
    if (Below(2) == 0) Bytes({0x9C, 0x8F, 0x43, static_cast<uint8_t>(0x80 + 4 * Below(32))});
  }

  void One() {
    const uint8_t alu = static_cast<uint8_t>(Below(8) << 3);  // ADD .. CMP
    if (!legacy_ && Below(3) == 0) return Prefixed();
    switch (Below(36)) {
      case 0: Bytes({static_cast<uint8_t>(0xB8 + Reg())}); Dword(static_cast<uint32_t>(random_())); break;
      case 1: Bytes({static_cast<uint8_t>(alu | 1), RegRm(AnyReg(), Reg())}); break;
      case 2: Bytes({static_cast<uint8_t>(alu | 3), RegRm(Reg(), AnyReg())}); break;
      case 3: Bytes({0x83, RegRm(static_cast<uint8_t>(alu >> 3), Reg()), Byte()}); break;
      case 4: Bytes({static_cast<uint8_t>((Below(2) ? 0x40 : 0x48) + Reg())}); break;
      case 5: Bytes({0x85, RegRm(AnyReg(), AnyReg())}); break;
      case 6: Bytes({0xC1, RegRm(static_cast<uint8_t>(Below(8)), Reg()), Byte()}); break;
      case 7: Bytes({0x0F, static_cast<uint8_t>(0x90 + Condition()), RegRm(0, static_cast<uint8_t>(Below(4)))}); break;
      case 8: {  // a forward Jcc over the next instruction (a few bytes): a block ends
        Bytes({static_cast<uint8_t>(0x70 + Condition()), 1});
        Bytes({0x90});
        break;
      }
      case 9: Bytes({0x89}); MemOperand(AnyReg()); break;
      case 10: Bytes({0x8B}); MemOperand(Reg()); break;
      case 11: Bytes({static_cast<uint8_t>(alu | 1)}); MemOperand(AnyReg()); break;
      case 12: {  // PUSH and POP
        const uint8_t r = Reg();
        Bytes({static_cast<uint8_t>(0x50 + AnyReg()), static_cast<uint8_t>(0x58 + r)});
        break;
      }
      case 13: Bytes({0x8D, static_cast<uint8_t>(0x44 | (Reg() << 3)), static_cast<uint8_t>((Below(256) & ~0x07u) | EBX), Byte()}); break;
      case 14: {  // a counted loop: MOV ECX, n; body: INC EAX / ADD EDX, ECX; DEC ECX; JNZ body
        Bytes({0xB9});
        Dword(1 + Below(6));
        Bytes({0x40, 0x01, 0xCA, 0x49, 0x75, 0xFA});
        break;
      }
      case 15: Bytes({0x0F, static_cast<uint8_t>(Below(2) ? 0xB6 : 0xBF), RegRm(Reg(), AnyReg())}); break;
      case 16: Bytes({static_cast<uint8_t>(alu | (Below(2) ? 0 : 2)), RegRm(ByteReg(), ByteReg())}); break;
      case 17:  // the accumulator with an immediate
        if (Below(2)) {
          Bytes({static_cast<uint8_t>(alu | 4), Byte()});
        } else {
          Bytes({static_cast<uint8_t>(alu | 5)});
          Dword(static_cast<uint32_t>(random_()));
        }
        break;
      case 18:  // the immediate group: 0x80 (its byte sign-extended), 0x81
        if (Below(2)) {
          Bytes({0x80});
          RmOperand(static_cast<uint8_t>(alu >> 3), ByteReg());
          Bytes({Byte()});
        } else {
          Bytes({0x81});
          RmOperand(static_cast<uint8_t>(alu >> 3), Reg());
          Dword(static_cast<uint32_t>(random_()));
        }
        break;
      case 19: {  // TEST with an immediate, NOT, NEG
        const bool wide = Below(2);
        uint8_t operation = static_cast<uint8_t>(Below(4));
        if (!legacy_ && operation == 1) operation = 0;
        Bytes({static_cast<uint8_t>(0xF6 | wide)});
        RmOperand(operation, wide ? Reg() : ByteReg());
        if (operation <= 1) {
          if (wide) {
            Dword(static_cast<uint32_t>(random_()));
          } else {
            Bytes({Byte()});
          }
        }
        break;
      }
      case 20: {  // INC and DEC of r/m at both widths
        const bool wide = Below(2);
        Bytes({static_cast<uint8_t>(0xFE | wide)});
        RmOperand(static_cast<uint8_t>(Below(2)), wide ? Reg() : ByteReg());
        break;
      }
      case 21: {  // MOV r/m, imm (the reg field is not examined)
        const bool wide = Below(2);
        Bytes({static_cast<uint8_t>(0xC6 | wide)});
        MemOperand(static_cast<uint8_t>(legacy_ ? Below(8) : 0));
        if (wide) {
          Dword(static_cast<uint32_t>(random_()));
        } else {
          Bytes({Byte()});
        }
        break;
      }
      case 22: Bytes({static_cast<uint8_t>(Below(2) ? 0x88 : 0x8A)}); MemOperand(ByteReg()); break;
      case 23: Bytes({static_cast<uint8_t>(Below(2) ? 0x84 + Below(2) : 0x38 + Below(4))}); MemOperand(ByteReg()); break;
      case 24:  // PUSH imm and POP; a call back to a RET: JMP over it, RET, CALL it
        Bytes({0x6A, Byte(), static_cast<uint8_t>(0x58 + Reg())});
        Bytes({0x68});
        Dword(static_cast<uint32_t>(random_()));
        Bytes({static_cast<uint8_t>(0x58 + Reg())});
        Bytes({0xEB, 0x01, 0xC3, 0xE8, 0xFA, 0xFF, 0xFF, 0xFF});
        break;
      case 25: {  // a frame: PUSH EBP; MOV EBP, ESP; a load from it (not into EBP); LEAVE
        const uint8_t r = Writable[Below(sizeof Writable - 1)];
        Bytes({0x55, 0x89, 0xE5, 0x8B, static_cast<uint8_t>(0x45 | (r << 3)), 0x00, 0xC9});
        break;
      }
      case 26: {  // loads across the end of the data: ESI two bytes before it
        Bytes({0xBE});
        Dword(DataSize - 2);
        const uint8_t opcodes[] = {0x8B, 0x8A, 0x3B, 0x85, 0x03, 0x3A};
        Bytes({opcodes[Below(sizeof opcodes)], static_cast<uint8_t>(0x46 | (Below(3) << 3)), static_cast<uint8_t>(Below(4))});
        break;
      }
      case 27:  // a load through DS = 7, which reads the code
        if (legacy_) Bytes({0x1E, 0x6A, 0x07, 0x1F});
        Bytes({static_cast<uint8_t>(Below(2) ? 0x8B : 0x3B)});
        MemOperand(Reg());
        if (legacy_) Bytes({0x1F});
        break;
      case 28:  // forward JMP short and near, Jcc near, over a NOP
        switch (Below(3)) {
          case 0: Bytes({0xEB, 0x01, 0x90}); break;
          case 1: Bytes({0xE9, 0x01, 0x00, 0x00, 0x00, 0x90}); break;
          default: Bytes({0x0F, static_cast<uint8_t>(0x80 + Condition()), 0x01, 0x00, 0x00, 0x00, 0x90}); break;
        }
        break;
      case 29: {  // a string instruction, upwards or downwards; its source at times across the data's end
        const uint8_t strings[] = {0xAA, 0xAB, 0xAC, 0xAD, 0xA4, 0xA5};
        Bytes({0xBF});
        Dword(0x100 + Below(0x80));
        Bytes({0xBE});
        Dword(Below(8) == 0 ? DataSize - 2 : 0x100 + Below(0x80));
        const bool down = Below(2);
        if (down) Bytes({0xFD});
        Bytes({strings[Below(sizeof strings)]});
        if (down) Bytes({0xFC});
        break;
      }
      case 30: {  // the accumulator and an offset: loads at times across the data's end
        const uint8_t opcode = static_cast<uint8_t>(0xA0 + Below(4));
        Bytes({opcode});
        Dword(opcode < 0xA2 && Below(4) == 0 ? DataSize - 2 : 0x100 + Below(0x80));
        break;
      }
      case 31: {  // LOOP, LOOPE, LOOPNE around an INC EAX; JECXZ over a NOP
        Bytes({0xB9});
        Dword(1 + Below(4));
        Bytes({0x40, static_cast<uint8_t>(0xE0 + Below(3)), 0xFD, 0xE3, 0x01, 0x90});
        break;
      }
      case 32: {  // the flag instructions, CWDE, CDQ
        const uint8_t ones[] = {0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0x98, 0x99};
        Bytes({ones[Below(sizeof ones)]});
        break;
      }
      case 33:  // IMUL with an immediate and of two operands
        switch (Below(3)) {
          case 0: Bytes({0x6B, RegRm(Reg(), AnyReg()), Byte()}); break;
          case 1: Bytes({0x69}); MemOperand(Reg()); Dword(static_cast<uint32_t>(random_())); break;
          default: Bytes({0x0F, 0xAF}); RmOperand(Reg(), AnyReg()); break;
        }
        break;
      case 34: {  // MUL of r/m; DIV by a register that is not 0, of a dividend whose quotient fits
        const bool wide = Below(2);
        if (Below(2)) {
          Bytes({static_cast<uint8_t>(0xF6 | wide)});
          RmOperand(4, wide ? Reg() : ByteReg());
        } else if (wide) {  // MOV ESI, d; XOR EDX, EDX; DIV ESI
          Bytes({0xBE});
          Dword(1 + static_cast<uint32_t>(random_() % 100000));
          Bytes({0x31, 0xD2, 0xF7, 0xF6});
        } else {  // MOV AH, 0; MOV DH, d; DIV DH
          Bytes({0xB4, 0x00, 0xB6, static_cast<uint8_t>(1 + Below(255)), 0xF6, 0xF6});
        }
        break;
      }
      default:  // SETcc into memory; MOVZX and MOVSX from memory
        if (Below(2)) {
          Bytes({0x0F, static_cast<uint8_t>(0x90 + Condition())});
          MemOperand(0);
        } else {
          const uint8_t extends[] = {0xB6, 0xB7, 0xBE, 0xBF};
          Bytes({0x0F, extends[Below(4)]});
          MemOperand(Reg());
        }
        break;
    }
  }

  std::mt19937 random_;
  bool legacy_;
  std::string code_;
};

void ExpectSame(Player& a, Player& b, const std::string& step) {
  const Machine& x = a.cpu;
  const Machine& y = b.cpu;
  ASSERT_EQ(x.Regs, y.Regs) << step;
  ASSERT_EQ(x.EFLAGS, y.EFLAGS) << step;
  ASSERT_EQ(x.EIP, y.EIP) << step;
  ASSERT_EQ(x.InstrCount, y.InstrCount) << step;
  ASSERT_EQ(x.InstrStart, y.InstrStart) << step;
  ASSERT_EQ(x.EipTrace, y.EipTrace) << step;
  ASSERT_EQ(x.EipTraceNext, y.EipTraceNext) << step;
  ASSERT_EQ(x.InstrBytes, y.InstrBytes) << step;
  ASSERT_EQ(x.SegOverride, y.SegOverride) << step;
  ASSERT_EQ(x.OpSizePrefix, y.OpSizePrefix) << step;
  ASSERT_EQ(x.RepPrefix, y.RepPrefix) << step;
  ASSERT_EQ(x.PrefixLife, y.PrefixLife) << step;
  ASSERT_EQ(x.PrefixStart, y.PrefixStart) << step;
  ASSERT_EQ(x.RepSkipped, y.RepSkipped) << step;
  ASSERT_EQ(x.LoopAttention, y.LoopAttention) << step;
  ASSERT_TRUE(x.DataMemory.bytes == y.DataMemory.bytes) << step;
  ASSERT_EQ(a.con.Log.Text(), b.con.Log.Text()) << step;
}

struct RuleSet {
  const char* name;
  Profile profile;
  bool compares = false;  // the comparison trace ("cmp"), switched every fifth run
  bool watched = false;   // a write watch past the streams' memory: their stores leave the write window
};
void PrintTo(const RuleSet& r, std::ostream* out) { *out << r.name; }

class Streams : public testing::TestWithParam<RuleSet> {};

TEST_P(Streams, RunAsTheReferenceLoopRunsThem) {
  const int streams = 24 / test::SampleStride(4);
  for (int s = 0; s < streams; ++s) {
    const RuleSet& rules = GetParam();
    Stream stream(static_cast<uint32_t>(1000 + s), rules.profile == Profile::Legacy);
    const std::string image = test::TempFile("stream.bin", test::ImageWithCode(stream.Make(120), DataSize));
    test::Rig blocks(image);
    test::Rig reference(image);
    for (test::Rig* rig : {&blocks, &reference}) {
      if (rules.profile != Profile::Legacy) SelectProfile(rig->p().cpu, rules.profile);
      if (rules.watched) rig->p().dbg.AddWatch(0x200, 4);
    }
    reference.p().cpu.referenceEngine = true;
    std::mt19937 budgets(static_cast<uint32_t>(s));
    for (int run = 0; run < 60; ++run) {
      if (rules.compares && run % 5 == 0)
        for (test::Rig* rig : {&blocks, &reference}) rig->p().con.Set(TCmp, run % 10 == 0);
      const long budget = 1 + static_cast<long>(budgets() % 37);
      blocks.Instructions(budget);
      reference.Instructions(budget);
      ExpectSame(blocks.p(), reference.p(), "stream " + std::to_string(s) + ", run " + std::to_string(run));
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

// Prefixes as the last instructions of a block that is as long as blocks get: two MOVs
// and NOPs up to them, then a word store under two prefixes and a word add. The prefixes
// fall on both sides of the block's end.
TEST(StreamsOfTheLongestBlock, KeepThePrefixesWithTheirInstruction) {
  for (const int nops : {58, 59, 60, 61, 62}) {
    std::string code("\xBB\x00\x01\x00\x00\xB8\x78\x56\x34\x12", 10);  // MOV EBX, 0x100; MOV EAX, 0x12345678
    code += std::string(static_cast<size_t>(nops), '\x90');
    code += "\x3E\x66\x89\x43\x10\x66\x01\x43\x20\xEB\xFE";  // DS: MOV [EBX+16], AX; ADD [EBX+32], AX
    const std::string image = test::TempFile("longest.bin", test::ImageWithCode(code));
    test::Rig blocks(image);
    test::Rig reference(image);
    for (test::Rig* rig : {&blocks, &reference}) SelectProfile(rig->p().cpu, Profile::I386);
    reference.p().cpu.referenceEngine = true;
    blocks.Instructions(nops + 12);
    reference.Instructions(nops + 12);
    ExpectSame(blocks.p(), reference.p(), std::to_string(nops) + " NOPs");
    if (testing::Test::HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(RuleSets, Streams,
                         testing::Values(RuleSet{"Legacy", Profile::Legacy}, RuleSet{"I386", Profile::I386},
                                         RuleSet{"LegacyCompares", Profile::Legacy, true, false},
                                         RuleSet{"LegacyWatched", Profile::Legacy, false, true}),
                         [](const testing::TestParamInfo<RuleSet>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zavik
