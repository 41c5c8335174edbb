/*
 * Makes random test cases for one instruction encoding at a time and works out the operands its
 * flags depend on. Generator::Make draws registers, flags and instruction bytes, then bends them
 * until the instruction can run without a fault, and it gives up with false when a draw cannot be
 * bent. It also writes into the caller's data memory, so Inputs must be given that memory as Make
 * left it, before the instruction runs. Inputs decodes the operands again from the case alone, and
 * UntilAddress matches the place where Make puts repeated string instructions. Every choice comes
 * from rng_, so an added or moved draw changes all the cases after it.
 */
#include "cases.h"

#include <cstring>

namespace zavik::diff {

namespace {

constexpr int EAXr = 0, ECXr = 1, EDXr = 2, ESPr = 4, EBPr = 5, ESIr = 6, EDIr = 7;
// Memory operands, stacks and strings stay this far inside data memory.
constexpr uint32_t Margin = 0x100;
// Wider than Margin because stack, frame and string accesses spread out from their pointer: 16
// elements of 4 bytes alone cover 64 bytes.
constexpr uint32_t StackMargin = 0x400;
constexpr int MaxRepeat = 16;

// Width 4 is handled apart because shifting a 32-bit one by 32 is undefined. Width 2 gives 0x10000
// - 1 = 0xFFFF.
uint32_t WidthMask(int width) { return width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1; }

// Starts from the highest byte, so the bytes 44 33 22 11 give 0x11223344 on any host. There is no
// range check here; Make keeps the offsets inside.
uint32_t Load(const uint8_t* data, uint32_t at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | data[at + i];
  return v;
}
void Store(uint8_t* data, uint32_t at, uint32_t v, int width) {
  for (int i = 0; i < width; ++i) data[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Both limits are allowed, so an access of up to `margin` bytes still fits at the upper one.
bool Inside(uint32_t at, uint32_t margin) { return at >= margin && at <= DataSize - margin; }

// A register operand at a width (byte registers 4..7 are AH, CH, DH, BH).
uint32_t ReadReg(const std::array<uint32_t, 8>& regs, int r, int width) {
  if (width == 1) return r < 4 ? regs[r] & 0xFF : (regs[r - 4] >> 8) & 0xFF;
  return regs[r] & WidthMask(width);
}
// Leaves the other bits alone: writing 0x12 to byte register 4 turns EAX 0xAABBCCDD into
// 0xAABB12DD.
void WriteReg(std::array<uint32_t, 8>& regs, int r, int width, uint32_t v) {
  if (width == 1 && r >= 4) {
    regs[r - 4] = (regs[r - 4] & ~0xFF00u) | ((v & 0xFF) << 8);
    return;
  }
  const uint32_t mask = WidthMask(width);
  regs[r] = (regs[r] & ~mask) | (v & mask);
}

// The r/m operand of a ModR/M byte, decoded independently of the player.
struct RmOperand {
  bool memory = false;
  int reg = 0;         // the register, for mod = 3
  uint32_t ea = 0;     // the offset, for a memory operand
  int base = -1;       // base register, or -1
  int index = -1;      // index register, or -1
  // A shift count from 0 to 3, so the index is multiplied by 1, 2, 4 or 8.
  int scale = 0;
  size_t dispAt = 0;   // where a displacement starts in the bytes
  int dispSize = 0;
  size_t length = 1;   // ModR/M, SIB and displacement bytes
};

// Reads the SIB and displacement bytes without checking the size of `b`, so they must already be
// there. The result holds for these register values only; decode again after changing one.
RmOperand DecodeRm(const std::vector<uint8_t>& b, size_t at, const std::array<uint32_t, 8>& regs) {
  RmOperand o;
  const int mod = b[at] >> 6, rm = b[at] & 7;
  if (mod == 3) {
    o.reg = rm;
    return o;
  }
  o.memory = true;
  size_t p = at + 1;
  bool noBase = false;
  if (rm == 4) {
    const int sib = b[p++];
    o.scale = sib >> 6;
    const int index = (sib >> 3) & 7, base = sib & 7;
    // Index number 4 means no index, so ESP can only be a base.
    if (index != 4) o.index = index;
    // Base number 5 with mod 0 stands for a plain doubleword displacement, not for EBP.
    if (base == 5 && mod == 0)
      noBase = true;
    else
      o.base = base;
  } else if (rm == 5 && mod == 0) {
    noBase = true;
  } else {
    o.base = rm;
  }
  o.dispAt = p;
  o.dispSize = mod == 1 ? 1 : (mod == 2 || noBase) ? 4 : 0;
  int32_t disp = 0;
  // The byte is signed: 0xFC means -4, and the unsigned addition below wraps to subtract it.
  if (o.dispSize == 1) disp = static_cast<int8_t>(b[p]);
  if (o.dispSize == 4) disp = static_cast<int32_t>(b[p] | b[p + 1] << 8 | b[p + 2] << 16 | uint32_t(b[p + 3]) << 24);
  o.length = p - at + o.dispSize;
  uint32_t ea = static_cast<uint32_t>(disp);
  if (o.base >= 0) ea += regs[o.base];
  if (o.index >= 0) ea += regs[o.index] << o.scale;
  o.ea = ea;
  return o;
}

// Moves a memory operand to `target` by changing its base register or its displacement.
void Aim(RmOperand& o, std::vector<uint8_t>& bytes, size_t modrmAt, std::array<uint32_t, 8>& regs,
         uint32_t target) {
  // Works backwards from the address to the displacement. All of this is modulo 2^32, so wrapped
  // sums still come out right.
  const uint32_t indexPart = o.index >= 0 ? regs[o.index] << o.scale : 0;
  const uint32_t disp = o.ea - indexPart - (o.base >= 0 ? regs[o.base] : 0);
  if (o.base >= 0 && o.base != o.index) {
    regs[o.base] = target - indexPart - disp;
  } else if (o.base < 0) {  // no base register: there is always a doubleword displacement
    const uint32_t d = target - indexPart;
    for (int i = 0; i < 4; ++i) bytes[o.dispAt + i] = static_cast<uint8_t>(d >> (8 * i));
  } else {  // base and index are one register
    // The register counts 1 + 2^scale times, so the division may fall short of the target. With
    // scale 2 and a distance of 517, it gives 103, and 103 * 5 = 515 is two bytes low. Make
    // therefore checks the address again.
    regs[o.base] = (target - disp) / (1u + (1u << o.scale));
  }
  o = DecodeRm(bytes, modrmAt, regs);
}

bool UsesRegister(const RmOperand& o, int r) { return o.memory && (o.base == r || o.index == r); }

uint32_t ReadRm(const RmOperand& o, const std::array<uint32_t, 8>& regs, const uint8_t* data, int width) {
  return o.memory ? Load(data, o.ea, width) : ReadReg(regs, o.reg, width);
}

bool IsString(const Encoding& e) { return e.group == Group::String; }
// Looks at the encoding's own prefixes, so a segment override drawn for a case plays no part.
// Gives 0 when there is no repeat prefix.
int RepOf(const Encoding& e) {
  for (const uint8_t p : e.prefixes)
    if (p == 0xF2 || p == 0xF3) return p;
  return 0;
}

}  // namespace

uint32_t Generator::Value() {
  static constexpr uint32_t Edges[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF,
                                       0x10000, 0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFFFFFE, 0xFFFFFFFF};
  // Half of the draws are plain random numbers. The other half are edge values, bytes, words and
  // small negative numbers, which full-range draws would hardly ever hit.
  switch (rng_() % 8) {
    case 0: return Edges[rng_() % std::size(Edges)];
    case 1: return static_cast<uint32_t>(rng_() % 0x100);
    case 2: return static_cast<uint32_t>(rng_() % 0x10000);
    case 3: return 0u - static_cast<uint32_t>(rng_() % 0x100);
    default: return static_cast<uint32_t>(rng_());
  }
}

void Generator::Fill(uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(rng_());
}

uint8_t Generator::SegmentOverride(const Encoding& e) {
  if (!e.overrides || rng_() % 4 != 0) return 0;
  static constexpr uint8_t Flat[] = {0x26, 0x36, 0x3E, 0x64, 0x65};  // ES SS DS FS GS
  const size_t choices = e.writesRm ? 4 : 5;  // GS stores are dropped by the player
  // GS has to stay last in the table, since cutting the choices to four is what leaves it out for
  // stores.
  return Flat[rng_() % choices];
}

// Returns false when the draw cannot be used, and the caller then has to draw again. `c` and
// `data` may have been changed by that time.
bool Generator::Make(const Encoding& e, uint8_t* data, Case& c) {
  CpuState& s = c.in;
  for (uint32_t& r : s.regs) r = Value();
  // Besides the compared flags, 0x400 varies the direction flag, so strings run both ways.
  s.eflags = 0x7202 | (static_cast<uint32_t>(rng_()) & (FlagBits | 0x400));

  // Prefixes: a segment override before or after the operand-size prefix, a repeat prefix
  // always last (the player honours it only right before the string opcode).
  c.bytes.assign(e.prefixes.begin(), e.prefixes.end());
  if (const uint8_t seg = SegmentOverride(e)) {
    // Keeps the override in front of the repeat prefix: with 66 F3 there is one movable prefix, so
    // it goes to place 0 or 1, never after F3.
    const size_t sizePrefixes = RepOf(e) ? c.bytes.size() - 1 : c.bytes.size();
    c.bytes.insert(c.bytes.begin() + static_cast<long>(Below(static_cast<uint32_t>(sizePrefixes) + 1)), seg);
  }
  if (e.anyPrefixOrder)
    for (size_t i = c.bytes.size(); i > 1; --i) std::swap(c.bytes[i - 1], c.bytes[Below(static_cast<uint32_t>(i))]);
  // Taken after the insertion and the shuffle, because the number of prefixes differs from case to
  // case.
  c.opcodeAt = c.bytes.size();
  c.bytes.insert(c.bytes.end(), e.opcode.begin(), e.opcode.end());
  c.modrmAt = c.bytes.size();
  if (e.operand != Operand::None) {
    // Mod 3 is the register form, so a memory-only operand draws from 0 to 2.
    const int mod = e.operand == Operand::MemOnly ? static_cast<int>(rng_() % 3) : static_cast<int>(rng_() % 4);
    const int reg = e.reg >= 0 ? e.reg : static_cast<int>(rng_() % 8);
    const int rm = static_cast<int>(rng_() % 8);
    c.bytes.push_back(static_cast<uint8_t>(mod << 6 | reg << 3 | rm));
    if (mod != 3 && rm == 4) c.bytes.push_back(static_cast<uint8_t>(rng_()));
    for (int i = 0; i < 4; ++i) c.bytes.push_back(static_cast<uint8_t>(rng_()));  // room for a displacement
    const RmOperand o = DecodeRm(c.bytes, c.modrmAt, s.regs);
    // Drops the spare bytes: a one-byte displacement keeps one of the four. The immediate must
    // follow directly.
    c.bytes.resize(c.modrmAt + o.length);
  }
  c.immAt = c.bytes.size();
  uint32_t imm = Value();
  if (e.needs & NeedRel32) imm = Below(0x1000) - 0x800;
  if (e.needs & NeedMoffs) imm = Margin + Below(DataSize - 2 * Margin);
  if (e.needs & NeedSmallImmediate) imm = Below(0x800);
  // Only the low byte counts as zero or not, so 0x1200 becomes 0x1201.
  if ((e.needs & NeedNonZeroImmediate) && (imm & 0xFF) == 0) imm |= 1;
  for (int i = 0; i < e.imm; ++i) c.bytes.push_back(static_cast<uint8_t>(imm >> (8 * i)));

  // Registers the instruction uses as pointers.
  const int rep = RepOf(e);
  if (e.needs & NeedStack) s.regs[ESPr] = StackMargin + Below(DataSize - 2 * StackMargin);
  if (e.needs & NeedFrame) s.regs[EBPr] = StackMargin + Below(DataSize - 2 * StackMargin);
  if (e.needs & NeedStrings) {
    s.regs[ESIr] = StackMargin + Below(DataSize - 2 * StackMargin);
    s.regs[EDIr] = StackMargin + Below(DataSize - 2 * StackMargin);
    // Sets the destination from 8 bytes below to 8 bytes above the source, so that the order of
    // the element copies matters.
    if (Below(4) == 0) s.regs[EDIr] = s.regs[ESIr] + Below(17) - 8;  // overlapping strings
    // The limit of MaxRepeat keeps the strings in memory, and a zero count is drawn on purpose to
    // cover a repeat that does nothing.
    if (rep) s.regs[ECXr] = Below(8) == 0 ? 0 : Below(MaxRepeat + 1);
  }

  // A memory operand inside data memory.
  RmOperand o;
  if (e.operand != Operand::None) {
    o = DecodeRm(c.bytes, c.modrmAt, s.regs);
    // Comes after the pointer registers are set, because the address may use them. Aim may in turn
    // move ESP or EBP, which is why both are checked again below, with half the margin.
    if (o.memory && !Inside(o.ea, Margin)) Aim(o, c.bytes, c.modrmAt, s.regs, Margin + Below(DataSize - 2 * Margin));
    if (o.memory && !Inside(o.ea, Margin)) return false;
    if ((e.needs & NeedNoEspBase) && UsesRegister(o, ESPr)) return false;
  }
  if ((e.needs & NeedStack) && !Inside(s.regs[ESPr], StackMargin / 2)) return false;
  if ((e.needs & NeedFrame) && !Inside(s.regs[EBPr], StackMargin / 2)) return false;

  // Operands the processor would fault on, or values it loads differently.
  if (e.needs & NeedDivide) {
    const int w = e.width;
    // Replaces a zero divisor by 1 up to the largest value of the width.
    if (ReadRm(o, s.regs, data, w) == 0) {
      if (o.memory) Store(data, o.ea, 1 + Below(WidthMask(w)), w);
      else WriteReg(s.regs, o.reg, w, 1 + Below(WidthMask(w)));
    }
    const uint32_t divisor = ReadRm(o, s.regs, data, w);
    // Keeps the quotient within a byte: for the divisor 3, AX is at most 767, and 767 / 3 = 255.
    if (w == 1) WriteReg(s.regs, EAXr, 2, Below(divisor * 256));
    else s.regs[EDXr] = Below(divisor);
    // The dividend registers just written may be part of the address or be the divisor itself, so
    // everything is read again. DIV EDX, for example, is turned down because EDX is not below
    // itself.
    const RmOperand after = DecodeRm(c.bytes, c.modrmAt, s.regs);
    if (after.ea != o.ea) return false;
    const uint32_t d2 = ReadRm(after, s.regs, data, w);
    if (d2 == 0) return false;
    if (w == 1 && (s.regs[EAXr] & 0xFFFF) / d2 > 0xFF) return false;
    if (w == 4 && s.regs[EDXr] >= d2) return false;
  }
  if (e.needs & NeedIdiv) {
    if (ReadRm(o, s.regs, data, 4) == 0) {
      if (o.memory) Store(data, o.ea, Value() | 1, 4);
      else s.regs[o.reg] = Value() | 1;
    }
    // Spreads the sign of EAX over EDX, the only dividend on which the player and a processor
    // agree.
    s.regs[EDXr] = static_cast<int32_t>(s.regs[EAXr]) < 0 ? 0xFFFFFFFF : 0;
    const RmOperand after = DecodeRm(c.bytes, c.modrmAt, s.regs);
    if (after.ea != o.ea) return false;
    const uint32_t divisor = ReadRm(after, s.regs, data, 4);
    // IDIV EDX with a positive EAX ends up here, since EDX has just become 0.
    if (divisor == 0) return false;
    if (s.regs[EDXr] != (static_cast<int32_t>(s.regs[EAXr]) < 0 ? 0xFFFFFFFF : 0)) return false;
    if (s.regs[EAXr] == 0x80000000 && divisor == 0xFFFFFFFF) return false;
  }
  if (e.needs & NeedPopf) {
    // CF PF AF ZF SF IF DF OF, IOPL and NT: the bits a POPFD at privilege 0 loads as they are.
    Store(data, s.regs[ESPr], (static_cast<uint32_t>(rng_()) & 0x7ED5) | 2, 4);
  }
  if (e.needs & NeedShiftCount) {
    // The edges of the three operand widths, and 32 and 33, which the 5-bit count turns into 0 and
    // 1.
    static constexpr uint32_t Counts[] = {0, 1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33};
    const uint32_t count = Below(2) ? Counts[Below(std::size(Counts))] : Below(256);
    if (e.imm == 1) {
      c.bytes[c.immAt] = static_cast<uint8_t>(count);
    } else {
      s.regs[ECXr] = (s.regs[ECXr] & ~0xFFu) | count;
    }
  }
  if (e.needs & NeedBitOffset) {
    const int reg = (c.bytes[c.modrmAt] >> 3) & 7;
    if (o.memory) {
      // From -1024 to 1023 bits is at most 128 bytes either way, which stays within the margin
      // around the operand.
      const uint32_t offset = Below(2048) - 1024;
      // Writing the offset into a register of the address would move the operand.
      if (UsesRegister(o, reg)) return false;
      WriteReg(s.regs, reg, e.width, offset);
    }
  }
  // Register 3 is EBX, the table's start. AL adds up to 255 to it, hence the further 256 bytes
  // kept free.
  if (e.needs & NeedXlat) s.regs[3] = Margin + Below(DataSize - 2 * Margin - 256);
  if (e.needs & NeedEnter) {
    // The frame size is 0 to 63 bytes and the nesting level 0 to 4. Nested levels read old frame
    // pointers below EBP, so EBP has to point into memory as well.
    c.bytes[c.immAt] = static_cast<uint8_t>(Below(64));
    c.bytes[c.immAt + 1] = 0;
    c.bytes[c.immAt + 2] = static_cast<uint8_t>(Below(5));
    s.regs[EBPr] = StackMargin + Below(DataSize - 2 * StackMargin);
  }
  if (e.needs & (NeedDivideAny | NeedIdivAny)) {
    const int w = e.width;
    const uint32_t mask = WidthMask(w);
    if ((ReadRm(o, s.regs, data, w) & mask) == 0) {
      if (o.memory) Store(data, o.ea, 1 + Below(mask), w);
      else WriteReg(s.regs, o.reg, w, 1 + Below(mask));
    }
    const int highReg = w == 1 ? 4 : EDXr;  // AH, DX or EDX
    const uint32_t low = ReadReg(s.regs, EAXr, w);
    if (e.needs & NeedDivideAny) {
      // A high half below the divisor keeps the quotient within the width. The pair is AH:AL,
      // DX:AX or EDX:EAX.
      WriteReg(s.regs, highReg, w, Below(ReadRm(o, s.regs, data, w) & mask));
    } else {
      // The high half repeats the sign of the low one: AX 0x8000 gives DX 0xFFFF.
      WriteReg(s.regs, highReg, w, (low & (1u << (8 * w - 1))) ? mask : 0);
    }
    const RmOperand after = DecodeRm(c.bytes, c.modrmAt, s.regs);
    if (after.ea != o.ea) return false;
    const uint32_t divisor = ReadRm(after, s.regs, data, w) & mask;
    if (divisor == 0) return false;
    if (e.needs & NeedDivideAny) {
      if (ReadReg(s.regs, highReg, w) >= divisor) return false;
    } else {
      if (ReadReg(s.regs, highReg, w) != ((ReadReg(s.regs, EAXr, w) & (1u << (8 * w - 1))) ? mask : 0)) return false;
      // The lowest number divided by -1 overflows: at width 1, -128 / -1 = 128 is more than 127.
      if (ReadReg(s.regs, EAXr, w) == (1u << (8 * w - 1)) && divisor == mask) return false;
    }
  }
  if (IsString(e) && e.cls == FlagClass::Sub) {
    // Make the compared elements equal more often than chance would.
    const int size = e.width;
    const int step = (s.eflags & 0x400) ? -size : size;
    const bool scan = e.opcode[0] >= 0xAE;
    const uint32_t key = s.regs[EAXr];
    // Covers one element more than the longest repeat. Scans get the accumulator's value, compares
    // a copy of the source.
    for (int k = 0; k <= MaxRepeat; ++k) {
      const uint32_t at = s.regs[EDIr] + k * step;
      if (scan) Store(data, at, key, size);
      else Store(data, at, Load(data, s.regs[ESIr] + k * step, size), size);
    }
    // Three times in four, one element is drawn anew, so a repeat can also break off in the
    // middle. The place may lie past the count, and then it changes nothing.
    if (Below(4) != 0) {
      const uint32_t at = s.regs[EDIr] + Below(MaxRepeat + 1) * step;
      Store(data, at, Value(), size);
    }
  }
  // A repeated string instruction is placed to end exactly at RepeatEnd, the address UntilAddress
  // gives for it.
  s.eip = rep && IsString(e) ? RepeatEnd - static_cast<uint32_t>(c.bytes.size()) : CodeBase;
  return true;
}

FlagInputs Inputs(const Encoding& e, const Case& c, const uint8_t* data) {
  FlagInputs in;
  in.cls = e.cls;
  in.op = e.op;
  in.width = e.width;
  in.flags = c.in.eflags;
  in.rep = RepOf(e);
  const auto& regs = c.in.regs;
  const int w = e.width;
  const uint32_t mask = WidthMask(w);
  RmOperand o;
  int reg = 0;
  if (e.operand != Operand::None) {
    o = DecodeRm(c.bytes, c.modrmAt, regs);
    reg = (c.bytes[c.modrmAt] >> 3) & 7;
  }
  uint32_t imm = 0;
  // Puts the immediate together from its highest byte down; without immediate bytes it stays 0.
  for (int i = e.imm - 1; i >= 0; --i) imm = (imm << 8) | c.bytes[c.immAt + i];
  const uint8_t opcode = c.bytes[c.opcodeAt];
  switch (e.source) {
    case Source::None:
      break;
    case Source::RmReg:
      in.d = ReadRm(o, regs, data, w);
      in.s = ReadReg(regs, reg, w);
      break;
    case Source::RegRm:
      in.d = ReadReg(regs, reg, w);
      in.s = ReadRm(o, regs, data, w);
      break;
    case Source::AccImm:
      in.d = regs[EAXr] & mask;
      in.s = imm & mask;
      break;
    case Source::RmImm:
      in.d = ReadRm(o, regs, data, w);
      // The immediate byte of 0x80 and 0x83 is sign-extended to 32 bits.
      in.s = (opcode == 0x80 || opcode == 0x83) ? static_cast<uint32_t>(static_cast<int8_t>(imm)) : imm & mask;
      break;
    case Source::Rm:
      in.d = ReadRm(o, regs, data, w);
      // Hands over the whole EAX, not cut to the operand's width.
      in.s = regs[EAXr];
      break;
    case Source::OpReg:  // INC r32 and DEC r32 pass the whole register, also under 0x66
      in.d = regs[opcode & 7];
      break;
    case Source::Shift:
      in.d = ReadRm(o, regs, data, w);
      // Opcodes up to 0xC1 take the count from the immediate, 0xD0 and 0xD1 shift by one, and the
      // rest use CL. Five bits count, so 33 means 1.
      in.count = static_cast<int>((opcode <= 0xC1 ? imm : opcode <= 0xD1 ? 1 : regs[ECXr]) & 0x1F);
      break;
    case Source::String: {
      const bool scan = opcode >= 0xAE;
      // For a falling direction the step is a wrapped negative number, so adding it moves the
      // offsets down.
      const uint32_t step = (c.in.eflags & 0x400) ? 0u - w : w;
      uint32_t si = regs[ESIr], di = regs[EDIr], ecx = regs[ECXr];
      // With a zero count no element is compared, and `compared` says that there are no operands
      // to take flags from.
      if (in.rep && ecx == 0) {
        in.compared = false;
        break;
      }
      for (;;) {
        in.d = scan ? regs[EAXr] & mask : Load(data, si, w);
        in.s = Load(data, di, w);
        si += step;
        di += step;
        // Leaves `d` and `s` at the last pair compared, which decides the flags. F3 goes on while
        // the elements are equal, F2 while they differ: with F3, a count of 3 and a difference in
        // the second element, the loop ends after two.
        if (!in.rep || --ecx == 0 || (in.d == in.s) != (in.rep == 0xF3)) break;
      }
      break;
    }
  }
  return in;
}

uint32_t UntilAddress(const Encoding& e) {
  return IsString(e) && RepOf(e) ? RepeatEnd : 0;
}

}  // namespace zavik::diff
