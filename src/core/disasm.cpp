// Decoding reads top-down like the interpreter's dispatch: prefixes, then the first byte
// by instruction group, then the ModR/M byte and what follows it. Whether an opcode runs
// at all is asked of the interpreter's own handler tables.
#include "core/disasm.h"

#include <algorithm>

#include "core/decoder.h"
#include "core/disasm_rules.h"
#include "core/hex.h"
#include "core/instructions/i386/i386.h"
#include "core/instructions/instructions.h"
#include "core/string_opcodes.h"

namespace zavik {

namespace {

// A segment register's name; the reg field's 6 and 7 name none.
const char* SegName(int n) { return n >= 0 && n < 6 ? SegmentNames[n] : "?"; }

// Indexed by opcode >> 3 for the opcodes below 0x40 and by the reg field for 0x80 to 0x83: 0x29 >>
// 3 is 5, "sub".
constexpr const char* ArithmeticNames[8] = {"add", "or", "adc", "sbb", "and", "sub", "xor", "cmp"};
// Indexed by the reg field. Entry 6 is printed only under the 80386 profile; the legacy rules
// refuse it in OneByte.
constexpr const char* ShiftNames[8] = {"rol", "ror", "rcl", "rcr", "shl", "shr", "sal", "sar"};
// Indexed by the low four bits of the jump and set opcodes: both 0x75 and 0x0F 0x85 give 5, "ne".
constexpr const char* ConditionNames[16] = {"o", "no", "b", "ae", "e", "ne", "be", "a",
                                            "s", "ns", "p", "np", "l", "ge", "le", "g"};
// Indexed by the reg field. 0 and 1 both mean test, the one operation of the group that carries an
// immediate.
constexpr const char* UnaryNames[8] = {"test", "test", "not", "neg", "mul", "imul", "div", "idiv"};

std::string HexImm(uint32_t v) { return "0x" + HexLower(v); }

std::string SignedHex(int32_t v) {
  // The value is widened to 64 bits before it is negated, because the lowest int32_t has no
  // positive counterpart: -2147483648 becomes the magnitude 0x80000000 without overflow.
  if (v < 0) return "-0x" + HexLower(static_cast<uint32_t>(-static_cast<int64_t>(v)));
  return "+0x" + HexLower(static_cast<uint32_t>(v));
}

// Bytes of the instruction, read in order; past the end of code they read as 0 and mark
// the instruction truncated.
struct Reader {
  // A view, not a copy: the bytes must outlive the Reader. Index 0 of the span is address 0, so
  // pos serves both as index and as address.
  std::span<const uint8_t> code;
  uint32_t pos;
  bool truncated = false;

  uint8_t U8() {
    // The position moves on past the end as well, so a decode that runs out of bytes still
    // finishes with ordinary control flow. Run looks at the flag afterwards.
    if (pos >= code.size()) {
      truncated = true;
      ++pos;
      return 0;
    }
    return code[pos++];
  }
  // Looks without consuming and without setting the truncated flag, so testing for a prefix at the
  // end of the code does not mark the instruction.
  uint8_t Peek() const { return pos < code.size() ? code[pos] : 0; }
  uint32_t U16() {
    // The low half is read in a statement of its own because C++ does not fix the order in which
    // the operands of | are evaluated. Written as one expression, the bytes could be swapped. U32
    // does the same: 78 56 34 12 reads as 0x12345678.
    const uint32_t lo = U8();
    return lo | (uint32_t{U8()} << 8);
  }
  uint32_t U32() {
    const uint32_t lo = U16();
    return lo | (U16() << 16);
  }
  // The cast through int8_t extends the sign: 0xFE becomes -2.
  int32_t S8() { return static_cast<int8_t>(U8()); }
};

// The values are sizes in bytes. The enum is unscoped so that they pass as the plain int widths
// used below.
enum Width { Byte = 1, Word = 2, Dword = 4 };

// There is no range check: r has to be 0 to 7, which a three-bit field of an opcode, ModR/M or SIB
// byte guarantees.
const char* RegName(int width, int r) {
  if (width == Byte) return Reg8Names[r];
  if (width == Word) return Reg16Names[r];
  return Reg32Names[r];
}

// The names end in a blank so that they can be put directly before a memory operand.
const char* SizeName(int width) {
  if (width == Byte) return "byte ";
  if (width == Word) return "word ";
  return "dword ";
}

struct ModRM {
  int mod = 0, reg = 0, rm = 0;
  std::string memory;  // "[ebx+0x10]" with the segment override inside, when mod != 3
  bool IsRegister() const { return mod == 3; }
};

// Decodes a single instruction. Prefixes, reader position and result gather in the members and are
// not reset, so an object is good for one call of Run.
class Decoder {
 public:
  Decoder(std::span<const uint8_t> code, uint32_t address, Profile profile)
      : in_{code, address}, start_(address), profiled_(profile == Profile::I386) {}

  Disassembly Run();

 private:
  void Prefixes();
  void OneByte(uint8_t op);
  void TwoByte(uint8_t op);
  bool TwoByteOf386(uint8_t op);

  ModRM ReadModRM();
  // With `sized`, a memory operand gets its width in front, for instructions where no register
  // operand shows it: "inc byte [eax]". A register's name already tells its width.
  std::string Rm(const ModRM& m, int width, bool sized) const {
    if (m.IsRegister()) return RegName(width, m.rm);
    return sized ? SizeName(width) + m.memory : m.memory;
  }
  int WideWidth() const { return opsize_ ? Word : Dword; }
  // In the opcodes that use this, the low bit clear means byte operands and set means word or
  // doubleword. The operand-size prefix has no effect on the byte forms.
  int WidthOf(uint8_t op) const { return (op & 1) ? WideWidth() : Byte; }
  // Consumes 1, 2 or 4 bytes, so it has to be called after ReadModRM, as the immediate follows the
  // address bytes.
  uint32_t Immediate(int width) {
    if (width == Byte) return in_.U8();
    if (width == Word) return in_.U16();
    return in_.U32();
  }
  // A sign-extended byte immediate at `width`.
  uint32_t SignedByteImmediate(int width) {
    // 0xFF becomes 0xFFFFFFFF at doubleword width; at word width the mask leaves 0xFFFF, so that
    // the text shows no more digits than the operand has.
    const auto v = static_cast<uint32_t>(in_.S8());
    return width == Word ? v & 0xFFFF : v;
  }
  uint32_t Here() const { return in_.pos; }
  // A near displacement: 32 bits, or 16 under 0x66 in the 80386 profile.
  int32_t Displacement() {
    if (ImmediateWidth() == Word) return static_cast<int16_t>(in_.U16());
    return static_cast<int32_t>(in_.U32());
  }
  void Text(std::string s) { d_.text = std::move(s); }
  void Relative(const char* mnemonic, int32_t displacement, Flow flow) {
    // The displacement counts from the end of the instruction, so its bytes must have been read
    // before this runs; as an argument of the call they have been. For EB FE at 0x100, Here() is
    // 0x102 and the displacement is -2, so the target is 0x100. The sum is unsigned and wraps
    // instead of overflowing.
    const uint32_t target = Here() + static_cast<uint32_t>(displacement);
    d_.target = target;
    d_.flow = flow;
    Text(std::string(mnemonic) + " " + HexImm(target));
  }
  // Marks the result and keeps the reason. The text is left alone here; Run replaces it at the
  // end.
  void Refuse(Refusal r) {
    d_.supported = false;
    d_.problem = std::move(r.problem);
    d_.advice = std::move(r.advice);
  }
  // Encodings that the handlers run but that are no instruction any assembler writes.
  void NotAnInstruction(const std::string& what) {
    Refuse({what + " (not an instruction)", "an instruction of the 80386 integer subset the player runs"});
  }
  void Check(std::optional<uint8_t> modrm, bool regIsDestWide);

  Reader in_;
  uint32_t start_;
  Disassembly d_;
  bool opsize_ = false;
  int segment_ = -1;  // the override's register, or none
  const char* repeat_ = nullptr;
  uint8_t opcode_ = 0;
  bool twoByte_ = false;
  bool profiled_ = false;  // the 80386 profile's rules
  // The operand-size prefix's width for an immediate or displacement that is 32 bits
  // otherwise: 16 under the 80386 profile, always 32 under the legacy rules.
  int ImmediateWidth() const { return profiled_ && opsize_ ? Word : Dword; }
};

// Peeks at a byte and consumes it only once it is known to be a prefix, so that on return the
// reader stands on the opcode. Of several segment overrides the last one wins.
void Decoder::Prefixes() {
  for (;;) {
    const uint8_t b = in_.Peek();
    // After 15 prefix bytes the loop stops and the next byte is taken as the opcode, whatever it
    // is.
    if (in_.pos - start_ >= 15 || in_.pos >= in_.code.size()) return;
    switch (b) {
      case 0x26: segment_ = 0; break;
      case 0x2E: segment_ = 1; break;
      case 0x36: segment_ = 2; break;
      case 0x3E: segment_ = 3; break;
      case 0x64: segment_ = 4; break;
      case 0x65: segment_ = 5; break;
      case 0x66: opsize_ = true; break;
      // Under the legacy rules this byte is left in place and becomes the opcode, which
      // HandlerTable maps to UndefinedOpcode, so Run refuses it. Under the 80386 profile it is
      // consumed and leaves no trace in the text.
      case 0xF0:
        if (!profiled_) return;
        break;
      case 0xF2: case 0xF3: {
        if (profiled_) {  // a prefix whatever follows
          repeat_ = b == 0xF3 ? "rep" : "repne";
          break;
        }
        // A repeat prefix counts only directly before a string opcode.
        const uint32_t next = in_.pos + 1;
        // Just the next byte is looked at, so a further prefix between the repeat prefix and the
        // string opcode makes it not apply. The bound test comes first because the repeat prefix
        // may be the last byte of the code.
        const bool applies = next < in_.code.size() && IsStringOpcode(in_.code[next]);
        if (!applies) {
          // Run as an instruction of its own, it ends the prefixes before it.
          opsize_ = false;
          // Decoding goes on after this byte with the earlier prefixes forgotten: 66 F3 90 prints
          // "nop", where 66 90 prints "xchg ax, ax".
          segment_ = -1;
          repeat_ = nullptr;
          break;
        }
        repeat_ = b == 0xF3 ? "rep" : "repne";
        // For cmps and scas the repeat also tests the zero flag, hence the other name. The
        // open-ended >= 0xAE is enough because `applies` has already limited the byte to string
        // opcodes.
        if (applies && b == 0xF3 && (in_.code[next] == 0xA6 || in_.code[next] == 0xA7 || in_.code[next] >= 0xAE))
          repeat_ = "repe";
        break;
      }
      default: return;
    }
    in_.U8();
  }
}

// Reads the ModR/M byte and then, as the encoding asks, the SIB byte and the displacement, leaving
// the reader on any immediate. For 44 8B 08: mod is 1 and rm 4, so a SIB byte follows; 0x8B has
// base 3, index 1 and scale 4, and the byte displacement is 8, giving "[ebx+ecx*4+0x8]".
ModRM Decoder::ReadModRM() {
  const uint8_t b = in_.U8();
  ModRM m;
  m.mod = b >> 6;
  m.reg = (b >> 3) & 7;
  m.rm = b & 7;
  // A register operand has neither SIB byte nor displacement. `memory` stays empty.
  if (m.IsRegister()) return m;
  std::string inner;
  int base = m.rm;
  bool hasBase = true;
  // rm 4 does not name esp here: it says that a SIB byte follows. esp as a base is written through
  // that byte.
  if (m.rm == 4) {
    const uint8_t sib = in_.U8();
    base = sib & 7;
    const int index = (sib >> 3) & 7;
    const int scale = 1 << (sib >> 6);
    // Base 5 stands for ebp except when mod is 0; then there is no base and a 32-bit displacement
    // follows the SIB byte.
    if (base == 5 && m.mod == 0) hasBase = false;
    if (hasBase) inner = Reg32Names[base];
    // Index 4 means no index, so esp can't be scaled.
    if (index != 4) {
      if (!inner.empty()) inner += "+";
      inner += Reg32Names[index];
      if (scale > 1) inner += "*" + std::to_string(scale);
    }
    if (!hasBase) {
      const auto disp = in_.U32();
      // Without an index the displacement is the whole address and is printed unsigned; after an
      // index it is an offset with a sign.
      inner += inner.empty() ? HexImm(disp) : SignedHex(static_cast<int32_t>(disp));
    }
  } else if (m.mod == 0 && m.rm == 5) {
    hasBase = false;
    // mod 0 with rm 5 names no register: the operand is a bare 32-bit address.
    inner = HexImm(in_.U32());
  } else {
    inner = Reg32Names[base];
  }
  // A zero displacement is printed too: 45 00 gives "[ebp+0x0]", the encoding [ebp] needs because
  // mod 0 with rm 5 is taken by the bare address.
  if (m.mod == 1) inner += SignedHex(in_.S8());
  if (m.mod == 2) inner += SignedHex(static_cast<int32_t>(in_.U32()));
  // The override goes directly after the opening bracket. The lea case in OneByte relies on that
  // place when it cuts the override out again.
  m.memory = "[" + (segment_ >= 0 ? std::string(SegName(segment_)) + ":" : "") + inner + "]";
  return m;
}

void Decoder::Check(std::optional<uint8_t> modrm, bool regIsDestWide) {
  // The first refusal stands, so a case may check with its ModR/M byte and Run may check again
  // afterwards without replacing the reason.
  if (!d_.supported) return;
  EncodingShape shape;
  shape.opcode = opcode_;
  shape.twoByte = twoByte_;
  shape.modrm = modrm;
  shape.operandSize = opsize_;
  shape.segmentOverride = segment_ >= 0;
  shape.regIsDestWide = regIsDestWide;
  // The two profiles have separate rule sets; an empty result means the encoding is accepted.
  if (auto refusal = profiled_ ? ProfileRefusal(shape) : HandlerRefusal(shape)) Refuse(std::move(*refusal));
}

// The ModR/M byte just read, for the refusal rules.
uint8_t ModRMByte(const ModRM& m) { return static_cast<uint8_t>(m.mod << 6 | m.reg << 3 | m.rm); }

// Reads the operands of a one-byte opcode in the order they are encoded and builds the text. Run
// has already found a handler for the opcode, so the cases need not ask whether it runs.
void Decoder::OneByte(uint8_t op) {
  const int low = op & 7;
  // Two-operand arithmetic and logic.
  if (op < 0x40 && (op & 7) < 4) {
    const int width = WidthOf(op);
    const ModRM m = ReadModRM();
    const char* name = ArithmeticNames[op >> 3];
    const std::string reg = RegName(width, m.reg);
    const std::string rm = Rm(m, width, false);
    // Bit 1 of the opcode is the direction: set, the reg field is the destination. 03 C1 is "add
    // eax, ecx" and 01 C1 is "add ecx, eax".
    Text(std::string(name) + " " + ((op & 2) ? reg + ", " + rm : rm + ", " + reg));
    Check(ModRMByte(m), (op & 2) && width != Byte);
    return;
  }
  // Low values 4 and 5 are the accumulator forms. 6 and 7 fall through to the switch, where they
  // are segment pushes and pops or decimal adjustments.
  if (op < 0x40 && (low == 4 || low == 5)) {
    const int width = WidthOf(op);
    Text(std::string(ArithmeticNames[op >> 3]) + " " + RegName(width, 0) + ", " + HexImm(Immediate(width)));
    return;
  }
  if (op >= 0x40 && op <= 0x4F) {
    Text(std::string(op < 0x48 ? "inc " : "dec ") + RegName(WideWidth(), low));
    return;
  }
  switch (op) {
    case 0x80: case 0x81: case 0x82: case 0x83: {
      const int width = WidthOf(op);
      const ModRM m = ReadModRM();
      // 0x81 has a full-width immediate, 0x83 a byte extended to the width, and 0x80 and 0x82 a
      // plain byte. 83 C0 FF adds 0xFFFFFFFF to eax.
      const uint32_t imm = op == 0x81 ? Immediate(width) : op == 0x83 ? SignedByteImmediate(width) : in_.U8();
      Text(std::string(ArithmeticNames[m.reg]) + " " + Rm(m, width, true) + ", " + HexImm(imm));
      Check(ModRMByte(m), false);
      return;
    }
    case 0x84: case 0x85: {
      const int width = WidthOf(op);
      const ModRM m = ReadModRM();
      Text("test " + Rm(m, width, false) + ", " + RegName(width, m.reg));
      Check(ModRMByte(m), false);
      return;
    }
    case 0xA8: case 0xA9: {
      const int width = WidthOf(op);
      Text(std::string("test ") + RegName(width, 0) + ", " + HexImm(Immediate(width)));
      return;
    }

    // Data movement.
    case 0x88: case 0x89: case 0x8A: case 0x8B: {
      const int width = WidthOf(op);
      const ModRM m = ReadModRM();
      const std::string reg = RegName(width, m.reg);
      const std::string rm = Rm(m, width, false);
      Text("mov " + ((op & 2) ? reg + ", " + rm : rm + ", " + reg));
      Check(ModRMByte(m), (op & 2) && width != Byte);
      return;
    }
    case 0x8C: {
      const ModRM m = ReadModRM();
      // A selector is 16 bits, so a memory operand is a word whatever the prefix says; a register
      // operand takes the operand size.
      Text("mov " + Rm(m, m.IsRegister() ? WideWidth() : Word, false) + ", " + SegName(m.reg));
      Check(ModRMByte(m), false);
      return;
    }
    case 0x8E: {
      const ModRM m = ReadModRM();
      Text(std::string("mov ") + SegName(m.reg) + ", " + Rm(m, m.IsRegister() ? WideWidth() : Word, false));
      Check(ModRMByte(m), true);
      return;
    }
    case 0x8D: {
      const ModRM m = ReadModRM();
      if (m.IsRegister()) return NotAnInstruction("lea with a register operand");
      // The address is what lea computes: an override means nothing to it.
      std::string memory = m.memory;
      // Removes the two letters and the colon after the bracket: "[fs:eax]" becomes "[eax]".
      if (segment_ >= 0) memory.erase(1, 3);
      Text(std::string("lea ") + RegName(WideWidth(), m.reg) + ", " + memory);
      return;
    }
    case 0x86: case 0x87: {
      const int width = WidthOf(op);
      const ModRM m = ReadModRM();
      Text("xchg " + Rm(m, width, false) + ", " + RegName(width, m.reg));
      return;
    }
    case 0x90:
      Text(opsize_ ? "xchg ax, ax" : "nop");
      return;
    case 0x91: case 0x92: case 0x93: case 0x94: case 0x95: case 0x96: case 0x97:
      Text(std::string("xchg ") + RegName(WideWidth(), low) + ", " + RegName(WideWidth(), 0));
      return;
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: {
      const int width = WidthOf(op);
      // These opcodes have no ModR/M byte: a 32-bit address follows the opcode directly, even for
      // the byte forms.
      const std::string memory =
          "[" + (segment_ >= 0 ? std::string(SegName(segment_)) + ":" : "") + HexImm(in_.U32()) + "]";
      const std::string reg = RegName(width, 0);
      // Bit 1 works the other way round than in 0x88 to 0x8B: set, memory is the destination. 0xA1
      // loads the accumulator and 0xA3 stores it.
      Text("mov " + ((op & 2) ? memory + ", " + reg : reg + ", " + memory));
      return;
    }
    case 0xB0: case 0xB1: case 0xB2: case 0xB3: case 0xB4: case 0xB5: case 0xB6: case 0xB7:
      Text(std::string("mov ") + Reg8Names[low] + ", " + HexImm(in_.U8()));
      return;
    case 0xB8: case 0xB9: case 0xBA: case 0xBB: case 0xBC: case 0xBD: case 0xBE: case 0xBF:
      Text(std::string("mov ") + RegName(WideWidth(), low) + ", " + HexImm(Immediate(WideWidth())));
      return;
    case 0xC6: case 0xC7: {
      const int width = WidthOf(op);
      const ModRM m = ReadModRM();
      if (m.reg != 0) {
        // The handler stores whatever the reg field says.
        Text("mov " + Rm(m, width, true) + ", " + HexImm(Immediate(width)));
        // The immediate has been read by now, so the length still covers the whole encoding. Run
        // puts the refusal in place of the text.
        return NotAnInstruction("mov r/m, imm with a reg field other than 0");
      }
      Text("mov " + Rm(m, width, true) + ", " + HexImm(Immediate(width)));
      return;
    }
    case 0x98: Text(opsize_ ? "cbw" : "cwde"); return;
    case 0x99: Text(opsize_ ? "cwd" : "cdq"); return;

    // Stack. The pushes and pops of registers and selectors always move doublewords.
    case 0x06: case 0x0E: case 0x16: case 0x1E: Text(std::string("push ") + SegName(op >> 3)); return;
    case 0x07: case 0x17: case 0x1F: Text(std::string("pop ") + SegName(op >> 3)); return;
    case 0x50: case 0x51: case 0x52: case 0x53: case 0x54: case 0x55: case 0x56: case 0x57:
      Text(std::string("push ") + Reg32Names[low]);
      return;
    case 0x58: case 0x59: case 0x5A: case 0x5B: case 0x5C: case 0x5D: case 0x5E: case 0x5F:
      Text(std::string("pop ") + Reg32Names[low]);
      return;
    case 0x60: Text("pushad"); return;
    case 0x61: Text("popad"); return;
    // The width decides how many bytes are consumed, not just the wording. Under the legacy rules
    // 0x66 leaves the immediate at four bytes; under the 80386 profile it shrinks to two.
    case 0x68: Text(ImmediateWidth() == Word ? "push word " + HexImm(in_.U16()) : "push dword " + HexImm(in_.U32())); return;
    // Printed as the doubleword that the sign extension yields: 6A FF shows 0xFFFFFFFF.
    case 0x6A: Text("push byte " + HexImm(static_cast<uint32_t>(in_.S8()))); return;
    case 0x8F: {
      const ModRM m = ReadModRM();
      Text("pop " + Rm(m, Dword, true));
      Check(ModRMByte(m), false);
      return;
    }
    case 0x9C: Text("pushfd"); return;
    case 0x9D: Text("popfd"); return;
    case 0xC8: {
      // The frame size comes before the nesting level in the encoding, so it is read first, in its
      // own statement.
      const uint32_t size = in_.U16();
      Text("enter " + HexImm(size) + ", " + HexImm(in_.U8()));
      return;
    }
    case 0xC9: Text("leave"); return;

    // Unary, multiply and divide.
    case 0xF6: case 0xF7: {
      const int width = WidthOf(op);
      const ModRM m = ReadModRM();
      std::string text = std::string(UnaryNames[m.reg]) + " " + Rm(m, width, true);
      // The immediate belongs to test alone. Reading one for the others would swallow bytes of the
      // next instruction.
      if (m.reg < 2) text += ", " + HexImm(Immediate(width));
      Text(text);
      Check(ModRMByte(m), false);
      return;
    }
    case 0xFE: case 0xFF: {
      const int width = WidthOf(op);
      const ModRM m = ReadModRM();
      // The check runs before the texts so that the test on d_.supported below can tell whether
      // the rules have already given a reason, which is then kept.
      Check(ModRMByte(m), false);
      switch (m.reg) {
        case 0: Text("inc " + Rm(m, width, true)); return;
        case 1: Text("dec " + Rm(m, width, true)); return;
        default: break;
      }
      if (op == 0xFE && d_.supported) return NotAnInstruction("0xFE /" + std::to_string(m.reg));
      switch (m.reg) {
        // The destination is in a register or in memory and so unknown here: the flow is set but
        // the target stays empty.
        case 2: Text("call " + Rm(m, Dword, true)); d_.flow = Flow::Call; return;
        case 3: Text("call far " + Rm(m, Dword, false)); return;
        case 4: Text("jmp " + Rm(m, Dword, true)); d_.flow = Flow::Indirect; return;
        case 5: Text("jmp far " + Rm(m, Dword, false)); return;
        case 6: Text("push " + Rm(m, Dword, true)); return;
        default: return;
      }
    }
    case 0x69: case 0x6B: {
      const int width = WideWidth();
      const ModRM m = ReadModRM();
      const uint32_t imm = op == 0x69 ? Immediate(width) : SignedByteImmediate(width);
      Text(std::string("imul ") + RegName(width, m.reg) + ", " + Rm(m, width, false) + ", " + HexImm(imm));
      Check(ModRMByte(m), true);
      return;
    }

    // Shifts and rotates.
    case 0xC0: case 0xC1: case 0xD0: case 0xD1: case 0xD2: case 0xD3: {
      const int width = WidthOf(op);
      const ModRM m = ReadModRM();
      // Only 0xC0 and 0xC1 have a count byte, and it follows the address bytes. 0xD0 and 0xD1
      // shift by one, 0xD2 and 0xD3 by cl.
      std::string count = op <= 0xC1 ? HexImm(in_.U8()) : op <= 0xD1 ? "1" : "cl";
      Text(std::string(ShiftNames[m.reg]) + " " + Rm(m, width, true) + ", " + count);
      if (m.reg == 6 && !profiled_) return NotAnInstruction("the shift group's /6");
      Check(ModRMByte(m), false);
      return;
    }

    // Control transfer.
    case 0xEB: {
      const int32_t disp = in_.S8();
      return Relative("jmp short", disp, Flow::Jump);
    }
    case 0xE9: return Relative("jmp", Displacement(), Flow::Jump);
    case 0xE8: return Relative("call", Displacement(), Flow::Call);
    case 0xEA: {
      // The offset is encoded before the selector but printed after it. The target is the offset
      // alone, without the selector.
      const uint32_t offset = in_.U32();
      const uint32_t selector = in_.U16();
      d_.flow = Flow::Jump;
      d_.target = offset;
      Text("jmp " + HexImm(selector) + ":" + HexImm(offset));
      return;
    }
    case 0x9A: {
      const uint32_t offset = in_.U32();
      const uint32_t selector = in_.U16();
      // The far call is flagged through gateCall; neither flow nor target is set for it.
      d_.gateCall = true;
      Text("call " + HexImm(selector) + ":" + HexImm(offset));
      return;
    }
    case 0xC3: d_.flow = Flow::Return; Text("ret"); return;
    // The loop forms and jecxz have a byte displacement in both profiles, and are branches because
    // execution may also go on to the next instruction.
    case 0xE0: return Relative("loopne", in_.S8(), Flow::Branch);
    case 0xE1: return Relative("loope", in_.S8(), Flow::Branch);
    case 0xE2: return Relative("loop", in_.S8(), Flow::Branch);
    case 0xE3: return Relative("jecxz", in_.S8(), Flow::Branch);

    // String instructions.
    case 0xA4: case 0xA5: case 0xA6: case 0xA7: case 0xAA: case 0xAB: case 0xAC: case 0xAD: case 0xAE: case 0xAF: {
      const char* base = op <= 0xA5 ? "movs" : op <= 0xA7 ? "cmps" : op <= 0xAB ? "stos" : op <= 0xAD ? "lods" : "scas";
      const char* suffix = !(op & 1) ? "b" : opsize_ ? "w" : "d";
      std::string text = std::string(base) + suffix;
      // stos and scas address memory through es:edi, which no override changes, so the prefix is
      // left out of their text.
      if (segment_ >= 0 && op != 0xAA && op != 0xAB && op != 0xAE && op != 0xAF)
        text = std::string(SegName(segment_)) + " " + text;
      // Added last so that the repeat comes in front of the segment: "rep fs movsd".
      if (repeat_) text = std::string(repeat_) + " " + text;
      Text(text);
      return;
    }

    // Port I/O, flags, breakpoint, halt.
    case 0xEC: Text("in al, dx"); return;
    case 0xED: Text(std::string("in ") + RegName(WideWidth(), 0) + ", dx"); return;
    case 0xEE: Text("out dx, al"); return;
    case 0xEF: Text(std::string("out dx, ") + RegName(WideWidth(), 0)); return;
    case 0xF8: Text("clc"); return;
    case 0xF9: Text("stc"); return;
    case 0xFA: Text("cli"); return;
    case 0xFB: Text("sti"); return;
    case 0xFC: Text("cld"); return;
    case 0xFD: Text("std"); return;
    case 0xCC: Text("int3"); return;
    case 0xF4: Text("hlt"); return;

    // The 80386 profile's encodings beyond the legacy subset.
    case 0xC2: d_.flow = Flow::Return; Text("ret " + HexImm(in_.U16())); return;
    case 0xE4: Text("in al, " + HexImm(in_.U8())); return;
    case 0xE5: Text(std::string("in ") + RegName(WideWidth(), 0) + ", " + HexImm(in_.U8())); return;
    case 0xE6: Text("out " + HexImm(in_.U8()) + ", al"); return;
    case 0xE7: Text("out " + HexImm(in_.U8()) + ", " + RegName(WideWidth(), 0)); return;
    case 0xF5: Text("cmc"); return;
    case 0x9E: Text("sahf"); return;
    case 0x9F: Text("lahf"); return;
    case 0xD7: Text("xlatb"); return;
    case 0x27: Text("daa"); return;
    case 0x2F: Text("das"); return;
    case 0x37: Text("aaa"); return;
    case 0x3F: Text("aas"); return;
    case 0xD4: Text("aam " + HexImm(in_.U8())); return;
    case 0xD5: Text("aad " + HexImm(in_.U8())); return;
    default: break;
  }
  // The temporary string lives until the end of the full expression, and Relative copies the
  // characters into the text, so passing c_str() is valid.
  if (op >= 0x70 && op <= 0x7F) return Relative((std::string("j") + ConditionNames[op & 0xF]).c_str(), in_.S8(), Flow::Branch);
}

// The 0x0F encodings of the 80386 profile beyond the legacy subset; false for the others.
bool Decoder::TwoByteOf386(uint8_t op) {
  const int width = WideWidth();
  switch (op) {
    case 0xA0: Text("push fs"); return true;
    case 0xA1: Text("pop fs"); return true;
    case 0xA8: Text("push gs"); return true;
    case 0xA9: Text("pop gs"); return true;
    case 0xA3: case 0xAB: case 0xB3: case 0xBB: {
      static constexpr const char* Names[4] = {"bt ", "bts ", "btr ", "btc "};
      const ModRM m = ReadModRM();
      // Bits 3 and 4 of the opcode pick the name: 0xA3 gives 0, "bt", and 0xBB gives 3, "btc".
      Text(Names[(op >> 3) & 3] + Rm(m, width, false) + ", " + RegName(width, m.reg));
      Check(ModRMByte(m), false);
      return true;
    }
    case 0xBA: {
      static constexpr const char* Names[8] = {"?", "?", "?", "?", "bt ", "bts ", "btr ", "btc "};
      const ModRM m = ReadModRM();
      // Here the reg field selects the operation, and the bit number is a byte after the address
      // bytes.
      Text(Names[m.reg] + Rm(m, width, true) + ", " + HexImm(in_.U8()));
      Check(ModRMByte(m), false);
      return true;
    }
    case 0xA4: case 0xA5: case 0xAC: case 0xAD: {
      const ModRM m = ReadModRM();
      // The even opcodes carry a count byte, the odd ones take the count from cl and carry none.
      const std::string count = (op & 1) ? "cl" : HexImm(in_.U8());
      Text(std::string(op < 0xAC ? "shld " : "shrd ") + Rm(m, width, false) + ", " + RegName(width, m.reg) + ", " + count);
      Check(ModRMByte(m), false);
      return true;
    }
    case 0xBC: case 0xBD: {
      const ModRM m = ReadModRM();
      Text(std::string(op == 0xBC ? "bsf " : "bsr ") + RegName(width, m.reg) + ", " + Rm(m, width, false));
      Check(ModRMByte(m), true);
      return true;
    }
    case 0xB0: case 0xB1: case 0xC0: case 0xC1: {
      const int w = (op & 1) ? width : Byte;
      const ModRM m = ReadModRM();
      Text(std::string(op <= 0xB1 ? "cmpxchg " : "xadd ") + Rm(m, w, false) + ", " + RegName(w, m.reg));
      Check(ModRMByte(m), false);
      return true;
    }
    case 0xC8: case 0xC9: case 0xCA: case 0xCB: case 0xCC: case 0xCD: case 0xCE: case 0xCF:
      Text(std::string("bswap ") + Reg32Names[op & 7]);
      return true;
    case 0x18: case 0x19: case 0x1A: case 0x1B: case 0x1C: case 0x1D: case 0x1E: case 0x1F: {
      // A nop of this kind still has an operand, and its bytes must be consumed for the length to
      // come out right.
      const ModRM m = ReadModRM();
      Text(repeat_ && op == 0x1E && ModRMByte(m) == 0xFB ? std::string("endbr32") : "nop " + Rm(m, width, true));
      return true;
    }
    default: return false;
  }
}

void Decoder::TwoByte(uint8_t op) {
  // The near jumps come first because a displacement follows the opcode directly; reading a ModR/M
  // byte would eat its first byte.
  if (op >= 0x80 && op <= 0x8F)
    return Relative((std::string("j") + ConditionNames[op & 0xF]).c_str(), Displacement(), Flow::Branch);
  if (TwoByteOf386(op)) return;
  const ModRM m = ReadModRM();
  if (op >= 0x90 && op <= 0x9F) {
    // The operand is a byte whatever the prefix says, and the reg field plays no part in the text.
    Text(std::string("set") + ConditionNames[op & 0xF] + " " + Rm(m, Byte, true));
    return Check(ModRMByte(m), false);
  }
  const int width = WideWidth();
  switch (op) {
    case 0xAF:
      Text(std::string("imul ") + RegName(width, m.reg) + ", " + Rm(m, width, false));
      return Check(ModRMByte(m), true);
    case 0xB6: case 0xBE: case 0xB7: case 0xBF: {
      // The low bit gives the width of the source, the operand-size prefix that of the
      // destination: 0F B6 C1 is "movzx eax, cl".
      const int source = (op & 1) ? Word : Byte;
      Text(std::string(op < 0xBE ? "movzx " : "movsx ") + RegName(width, m.reg) + ", " + Rm(m, source, true));
      return Check(ModRMByte(m), op & 1);
    }
    default: return;
  }
}

// The order matters: the prefixes settle the operand size, the handler lookup decides whether to
// decode at all, the operands move the reader, and the length is taken from where it stopped.
Disassembly Decoder::Run() {
  d_.address = start_;
  Prefixes();
  opcode_ = in_.U8();
  InstructionHandler handler = profiled_ ? I386HandlerTable[opcode_] : HandlerTable[opcode_];
  if (opcode_ == 0x0F) {
    twoByte_ = true;
    opcode_ = in_.U8();
    handler = profiled_ ? I386TwoByteHandler(opcode_) : TwoByteHandler(opcode_);
  }
  EncodingShape shape;
  shape.opcode = opcode_;
  shape.twoByte = twoByte_;
  // Each profile has its own handler for undefined opcodes, so the entry is compared with both.
  if (handler == UndefinedOpcode || handler == i386::InvalidOpcode) {
    Refuse(NoHandler(shape));
  } else if (twoByte_) {
    TwoByte(opcode_);
    // Covers the opcodes whose case made no check of its own. Here no ModR/M byte is passed, and
    // after an earlier refusal the call does nothing.
    Check(std::nullopt, false);
  } else {
    OneByte(opcode_);
    Check(std::nullopt, false);
  }
  // Comes after the other checks and so replaces their reason: with bytes missing, the fields they
  // judged were partly read as zeros.
  if (in_.truncated) Refuse({"truncated: the code ends inside the instruction", "complete instructions"});
  // The reader may stand past the end, so the position is cut to the size of the code. The length
  // is at least 1, so a caller that steps by it moves forward.
  d_.length = std::max<uint32_t>(1, std::min<uint32_t>(in_.pos, static_cast<uint32_t>(in_.code.size())) - start_);
  if (in_.truncated) d_.length = std::max<uint32_t>(1, static_cast<uint32_t>(in_.code.size()) - start_);
  // At most 16 bytes are kept. With 15 prefixes the length can be more than that, and BytesText
  // applies the same limit.
  for (uint32_t i = 0; i < std::min<uint32_t>(d_.length, 16); ++i) d_.bytes[i] = in_.code[start_ + i];
  // A refused instruction loses whatever text, flow and target its case had set, so the cases may
  // set them before they check.
  if (!d_.supported) {
    d_.text = "(unsupported: " + d_.problem + ")";
    d_.flow = Flow::Stop;
    d_.target.reset();
  }
  return d_;
}

}  // namespace

std::string Disassembly::BytesText() const {
  std::string s;
  // The blank goes in front of each byte but the first, so the text has none at either end.
  for (uint32_t i = 0; i < std::min<uint32_t>(length, 16); ++i) s += (i ? " " : "") + Hex(bytes[i], 2);
  return s;
}

Disassembly Disassemble(std::span<const uint8_t> code, uint32_t address, Profile profile) {
  // Run subtracts the start from the code size and indexes the code with it, so an address at or
  // past the end is answered here. The length of 1 keeps a stepping caller moving.
  if (address >= code.size()) {
    Disassembly d;
    d.address = address;
    d.length = 1;
    d.supported = false;
    d.problem = "outside the code";
    d.text = "(unsupported: outside the code)";
    d.flow = Flow::Stop;
    return d;
  }
  // A fresh Decoder for each call, so no prefix or refusal carries over from one instruction to
  // the next.
  return Decoder(code, address, profile).Run();
}

}  // namespace zavik
