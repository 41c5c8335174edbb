// The 80386 profile's decoder of blocks: the hot instructions get their decoded forms
// (i386_forms.h), every other one the general form, which ends the block. It reads the
// instruction's bytes top-down: the prefixes, the opcode, the ModR/M byte with its SIB
// byte and displacement, the immediate. A prefix byte is an instruction of its own
// (i386_prefixed_forms.h); the instruction after it is decoded with its prefixes: a
// segment for its memory operand, the word forms under 0x66.
#include <utility>

#include "core/blocks/build.h"
#include "core/blocks/modrm.h"
#include "core/blocks/i386_prefixed_forms.h"
#include "core/string_opcodes.h"

namespace zavik {

namespace {

using namespace decoding;
using namespace blocks386;

// No segment override: a memory operand takes its default segment.
constexpr uint8_t NoOverride = 0xFF;

// The ModR/M byte at b[0]; `seg`, unless NoOverride, is the segment an override prefix
// gives the memory operand.
ModRM ReadModRM(const uint8_t* b, uint8_t seg) {
  // The qualified name picks the one-argument decoder, which has already chosen the default
  // segment. An override then replaces that segment and nothing else: the recipe, the displacement
  // and the length stay as read.
  ModRM r = decoding::ReadModRM(b);
  if (seg != NoOverride) r.seg = seg;
  return r;
}

// F<K>::value for the recipe `kind`: picks the form compiled for it.
template <template <EaKind> class F>
DecodedFn ByKind(EaKind kind) {
  // The recipe is known here, at decode time, so the switch runs once per decoded instruction and
  // the form it returns has its address calculation compiled in. A kind not listed takes the Index
  // form.
  switch (kind) {
    case EaKind::Register: return F<EaKind::Register>::value;
    case EaKind::Offset: return F<EaKind::Offset>::value;
    case EaKind::Base: return F<EaKind::Base>::value;
    case EaKind::BaseIndex: return F<EaKind::BaseIndex>::value;
    default: return F<EaKind::Index>::value;
  }
}

// A function template such as MovStore cannot be passed as a template template argument, so a
// small struct wraps it and exposes the function as `value`, in the shape ByKind expects. The
// member templates are instantiated on use: Widths<WordWidth> serves the moves, the steps and the
// extensions, while the word arithmetic comes from WordOps.
template <int W> struct Widths {
  template <EaKind K> struct MovStoreF { static constexpr DecodedFn value = MovStore<W, K>; };
  template <EaKind K> struct MovLoadF { static constexpr DecodedFn value = MovLoad<W, K>; };
  template <EaKind K> struct TestRegF { static constexpr DecodedFn value = TestReg<W, K>; };
  template <EaKind K> struct TestImmF { static constexpr DecodedFn value = TestImm<W, K>; };
  template <EaKind K> struct MovImmF { static constexpr DecodedFn value = MovImm<W, K>; };
  template <int Op> struct Ops {
    template <EaKind K> struct ToRmF { static constexpr DecodedFn value = AluToRm<Op, W, K>; };
    template <EaKind K> struct ToRegF { static constexpr DecodedFn value = AluToReg<Op, W, K>; };
    template <EaKind K> struct ImmF { static constexpr DecodedFn value = AluImm<Op, W, K>; };
  };
  template <bool Dec> struct Steps {
    template <EaKind K> struct F { static constexpr DecodedFn value = IncDecRm<Dec, W, K>; };
  };
  // Here W is the width of the source, a byte or a word, not that of the result.
  template <bool Signed> struct Extends {
    template <EaKind K> struct F { static constexpr DecodedFn value = blocks386::MovExtend<W, Signed, K>; };
  };
};
// ByCl is a template argument so that the choice between a count in CL and a count in the
// immediate field is made while decoding, not while the form runs.
template <int W, bool ByCl> struct Shifts {
  template <int Op> struct Ops {
    template <EaKind K> struct F { static constexpr DecodedFn value = ShiftRm<Op, W, ByCl, K>; };
  };
};
template <EaKind K> struct LeaF { static constexpr DecodedFn value = LoadAddress<K>; };
template <EaKind K> struct ImulRegF { static constexpr DecodedFn value = ImulReg<K>; };
template <EaKind K> struct ImulImmF { static constexpr DecodedFn value = ImulImm<K>; };
template <EaKind K> struct PushRmF { static constexpr DecodedFn value = PushRm<K>; };
template <EaKind K> struct JmpRmF { static constexpr DecodedFn value = JmpRm<K>; };
template <EaKind K> struct CallRmF { static constexpr DecodedFn value = CallRm<K>; };
template <int Op> struct UnaryOps {
  template <EaKind K> struct F { static constexpr DecodedFn value = Unary<Op, K>; };
};
template <int C> struct Conditions {
  template <EaKind K> struct SetF { static constexpr DecodedFn value = SetOn<C, K>; };
};

// The form of operation `operation` (0-7) at width W, picked from the forms' table.
template <int W, size_t... I>
DecodedFn AluForm(int operation, int shape, EaKind kind, std::index_sequence<I...>) {
  // shape 0: to r/m, 1: to reg, 2: with an immediate.
  using Fn = DecodedFn (*)(EaKind);
  // The index pack 0-7 expands to one ByKind instance per operation, so entry n is the picker for
  // operation n, as the opcode's bits 3-5 or the ModR/M reg field number it. The tables are built
  // at compile time, and `operation` indexes them unchecked: a caller has to pass a three-bit
  // value.
  static constexpr Fn toRm[] = {&ByKind<Widths<W>::template Ops<static_cast<int>(I)>::template ToRmF>...};
  static constexpr Fn toReg[] = {&ByKind<Widths<W>::template Ops<static_cast<int>(I)>::template ToRegF>...};
  static constexpr Fn imm[] = {&ByKind<Widths<W>::template Ops<static_cast<int>(I)>::template ImmF>...};
  const Fn* table = shape == 0 ? toRm : shape == 1 ? toReg : imm;
  return table[operation](kind);
}

DecodedFn Alu(int width, int operation, int shape, EaKind kind) {
  // Two widths are served, and what is not ByteWidth is taken as a doubleword. Word operations
  // have to go through WordAlu instead.
  if (width == ByteWidth) return AluForm<ByteWidth>(operation, shape, kind, std::make_index_sequence<8>{});
  return AluForm<DwordWidth>(operation, shape, kind, std::make_index_sequence<8>{});
}

template <int W, bool ByCl, size_t... I>
DecodedFn ShiftForm(int operation, EaKind kind, std::index_sequence<I...>) {
  using Fn = DecodedFn (*)(EaKind);
  // The eight values of the reg field have an entry here, so callers pass r.reg on without testing
  // it.
  static constexpr Fn forms[] = {&ByKind<Shifts<W, ByCl>::template Ops<static_cast<int>(I)>::template F>...};
  return forms[operation](kind);
}

DecodedFn Shift(int width, bool byCl, int operation, EaKind kind) {
  const auto ops = std::make_index_sequence<8>{};
  // Turns the two run-time choices, width and count source, into template arguments, which leaves
  // the operation and the recipe for the tables of ShiftForm. As in Alu, a width other than
  // ByteWidth means a doubleword; words go to WordShift.
  if (width == ByteWidth) return byCl ? ShiftForm<ByteWidth, true>(operation, kind, ops) : ShiftForm<ByteWidth, false>(operation, kind, ops);
  return byCl ? ShiftForm<DwordWidth, true>(operation, kind, ops) : ShiftForm<DwordWidth, false>(operation, kind, ops);
}

// NOT, NEG, MUL, IMUL, DIV or IDIV (operation 2-7) of a doubleword.
template <size_t... I>
DecodedFn UnaryForm(int operation, EaKind kind, std::index_sequence<I...>) {
  using Fn = DecodedFn (*)(EaKind);
  // Entries 0 and 1 repeat operation 2. They fill the table so that the reg field can index it
  // directly, without Unary being instantiated for 0 and 1, which are TEST. The caller has to rule
  // those two out first, as the 0xF7 case does with r.reg > 1.
  static constexpr Fn forms[] = {&ByKind<UnaryOps<static_cast<int>(I) < 2 ? 2 : static_cast<int>(I)>::template F>...};
  return forms[operation](kind);
}

template <size_t... C>
DecodedFn JccForm(int c, std::index_sequence<C...>) {
  // One form per condition code, indexed by the low four bits of the opcode. There is no recipe to
  // pick, because the target is a plain address in op.imm.
  static constexpr DecodedFn forms[] = {&Jcc<static_cast<int>(C)>...};
  return forms[c];
}
template <size_t... C>
DecodedFn SetForm(int c, EaKind kind, std::index_sequence<C...>) {
  using Fn = DecodedFn (*)(EaKind);
  static constexpr Fn forms[] = {&ByKind<Conditions<static_cast<int>(C)>::template SetF>...};
  return forms[c](kind);
}

// Fills the operand fields of `op` from `r`.
void Operand(DecodedOp& op, const ModRM& r) {
  // The recipe and the length are not copied: the recipe is already spent on picking the form, and
  // the length goes through Form. op.imm is left alone, so a caller sets it separately when the
  // instruction has an immediate.
  op.reg = r.reg;
  op.rm = r.rm;
  op.index = r.index;
  op.scale = r.scale;
  op.seg = r.seg;
  op.disp = r.disp;
}

// A decoded form that goes on (goesOn) or ends the block.
DecodeResult Form(const DecodeResult& general, DecodedFn run, uint32_t length, bool goesOn, DecodedOp op) {
  // `op` arrives by value with its operands filled in, and this adds what the forms share. The
  // handler and the address come from the general form, so a decoded form can still fall back to
  // the handler chosen there, EnterPrefixed included.
  op.run = run;
  op.handler = general.op.handler;
  op.addr = general.op.addr;
  // The length runs from the opcode and leaves out prefixes, which are instructions of their own.
  // It fits a byte: the longest case here is opcode, ModR/M, SIB, disp32 and imm32, 11 bytes.
  op.length = static_cast<uint8_t>(length);
  return {op, goesOn};
}

// The two-byte instructions after 0x0F at b[0].
DecodeResult DecodeTwoByte(const DecodeResult& general, const uint8_t* b, uint8_t seg) {
  // b[0] is the 0x0F itself, so a ModR/M byte is at b + 2 and the lengths below start from 2.
  const uint8_t second = b[1];
  DecodedOp op;
  if (second >= 0x18 && second <= 0x1F) {  // the hints and the multi-byte NOP
    // The operand is not used, but its bytes have to be counted or the next instruction would be
    // decoded from the middle of this one. For 0F 1F 44 00 00 the ModR/M part is 3 bytes (ModR/M,
    // SIB, disp8), giving 5.
    return Form(general, Nop, 2u + ReadModRM(b + 2, seg).length, true, op);
  }
  if (second >= 0x80 && second <= 0x8F) {
    // The target is worked out once, at decode time, relative to the end of the six-byte
    // instruction. At 0x1000 with displacement 0x10 it is 0x1016; a negative displacement works
    // through 32-bit wraparound. The block ends here because control may go either way.
    op.imm = general.op.addr + 6 + Dword(b + 2);
    return Form(general, JccForm(second & 0xF, std::make_index_sequence<16>{}), 6, false, op);
  }
  if (second >= 0x90 && second <= 0x9F) {
    const ModRM r = ReadModRM(b + 2, seg);
    Operand(op, r);
    return Form(general, SetForm(second & 0xF, r.kind, std::make_index_sequence<16>{}), 2u + r.length, true, op);
  }
  if (second == 0xAF) {
    const ModRM r = ReadModRM(b + 2, seg);
    Operand(op, r);
    return Form(general, ByKind<ImulRegF>(r.kind), 2u + r.length, true, op);
  }
  if (second == 0xB6 || second == 0xB7 || second == 0xBE || second == 0xBF) {
    const ModRM r = ReadModRM(b + 2, seg);
    Operand(op, r);
    // Bit 0 gives the source width and bit 3 the signedness: 0xB7 (MOVZX from a word) has bit 0
    // set and bit 3 clear, 0xBE (MOVSX from a byte) the reverse.
    const bool fromWord = second & 1;
    const bool sign = second & 8;
    DecodedFn run = nullptr;
    if (fromWord) {
      run = sign ? ByKind<Widths<WordWidth>::Extends<true>::F>(r.kind) : ByKind<Widths<WordWidth>::Extends<false>::F>(r.kind);
    } else {
      run = sign ? ByKind<Widths<ByteWidth>::Extends<true>::F>(r.kind) : ByKind<Widths<ByteWidth>::Extends<false>::F>(r.kind);
    }
    return Form(general, run, 2u + r.length, true, op);
  }
  return general;
}

// The instruction at general.op.addr with no prefix that changes its width; `seg` is the
// segment of a segment override, or NoOverride. `general` is its general form.
DecodeResult DecodeWithDefaultWidth(const Cpu& m, const DecodeResult& general, uint8_t seg) {
  const uint32_t addr = general.op.addr;
  const uint8_t* b = m.CodeMemory.data() + addr;
  const uint8_t opcode = b[0];
  const bool compares = m.traceCompares;  // SUB and CMP keep their general form for the trace
  DecodedOp op;

  // Two-operand arithmetic and logic, and MOV between a register and r/m.
  if (opcode < 0x40 && (opcode & 7) < 4) {
    // The opcode holds the whole choice: 0x2B is 00101011 in binary, so 0x2B >> 3 = 5 (SUB), bit 0
    // set means a doubleword and bit 1 set means the register is the destination. The result is at
    // most 7, since the opcode is below 0x40.
    const int operation = opcode >> 3;
    if (compares && (operation == 5 || operation == 7)) return general;
    const ModRM r = ReadModRM(b + 1, seg);
    Operand(op, r);
    const int width = (opcode & 1) ? DwordWidth : ByteWidth;
    return Form(general, Alu(width, operation, (opcode & 2) ? 1 : 0, r.kind), 1u + r.length, true, op);
  }
  // Low bits 4 and 5 are left at this point. Opcodes with low bits 6 and 7, 0x0F among them, fail
  // this test too and go on to the cases below.
  if (opcode < 0x40 && (opcode & 7) < 6) {  // the accumulator with an immediate
    const int operation = opcode >> 3;
    if (compares && (operation == 5 || operation == 7)) return general;
    const bool wide = opcode & 1;
    // There is no ModR/M byte, so the accumulator is named by hand as the r/m operand and the
    // register recipe is passed to the same immediate forms that 0x80-0x83 use.
    op.rm = EAX;
    op.imm = wide ? Dword(b + 1) : b[1];
    return Form(general, Alu(wide ? DwordWidth : ByteWidth, operation, 2, EaKind::Register), wide ? 5 : 2, true, op);
  }
  if (opcode >= 0x80 && opcode <= 0x83) {
    // The operation is in the reg field, not in the opcode, so the ModR/M byte has to be read
    // before the trace test can be made.
    const ModRM r = ReadModRM(b + 1, seg);
    if (compares && (r.reg == 5 || r.reg == 7)) return general;
    Operand(op, r);
    const bool wide = opcode & 1;
    // The immediate follows the SIB byte and the displacement, so its place depends on r.length.
    const uint8_t* immAt = b + 1 + r.length;
    uint32_t length = 1u + r.length;
    if (opcode == 0x81) {
      op.imm = Dword(immAt);
      length += 4;
    } else {
      // 0x83 carries one byte that is sign-extended to a doubleword: 83 C0 FF adds 0xFFFFFFFF to
      // EAX. The byte operations 0x80 and 0x82 keep the plain byte value.
      op.imm = wide ? SignedByte(*immAt) : *immAt;
      length += 1;
    }
    return Form(general, Alu(wide ? DwordWidth : ByteWidth, r.reg, 2, r.kind), length, true, op);
  }
  if (opcode >= 0x88 && opcode <= 0x8B) {
    const ModRM r = ReadModRM(b + 1, seg);
    Operand(op, r);
    DecodedFn run = nullptr;
    // Bit 0 gives the width and bit 1 the direction: 0x8B has both set, a doubleword load into the
    // register.
    if (opcode & 1) {
      run = (opcode & 2) ? ByKind<Widths<DwordWidth>::MovLoadF>(r.kind) : ByKind<Widths<DwordWidth>::MovStoreF>(r.kind);
    } else {
      run = (opcode & 2) ? ByKind<Widths<ByteWidth>::MovLoadF>(r.kind) : ByKind<Widths<ByteWidth>::MovStoreF>(r.kind);
    }
    return Form(general, run, 1u + r.length, true, op);
  }
  if (opcode == 0x84 || opcode == 0x85) {
    const ModRM r = ReadModRM(b + 1, seg);
    Operand(op, r);
    const DecodedFn run =
        (opcode & 1) ? ByKind<Widths<DwordWidth>::TestRegF>(r.kind) : ByKind<Widths<ByteWidth>::TestRegF>(r.kind);
    return Form(general, run, 1u + r.length, true, op);
  }
  if (opcode == 0xA8 || opcode == 0xA9) {
    const bool wide = opcode & 1;
    op.rm = EAX;
    op.imm = wide ? Dword(b + 1) : b[1];
    const DecodedFn run = wide ? TestImm<DwordWidth, EaKind::Register> : TestImm<ByteWidth, EaKind::Register>;
    return Form(general, run, wide ? 5 : 2, true, op);
  }
  // Reg 2-7 are dealt with here. TEST (reg 0 and 1) drops through to the next case, because it
  // alone in this group has an immediate, which changes the length.
  if (opcode == 0xF7) {
    const ModRM r = ReadModRM(b + 1, seg);
    if (r.reg > 1) {
      Operand(op, r);
      return Form(general, UnaryForm(r.reg, r.kind, std::make_index_sequence<8>{}), 1u + r.length, true, op);
    }
  }
  if (opcode == 0xF6 || opcode == 0xF7) {
    const ModRM r = ReadModRM(b + 1, seg);
    // Only 0xF6 can get here with reg above 1: the byte NOT, NEG, MUL, IMUL, DIV and IDIV have no
    // decoded form.
    if (r.reg > 1) return general;
    Operand(op, r);
    const bool wide = opcode & 1;
    op.imm = wide ? Dword(b + 1 + r.length) : b[1 + r.length];
    const DecodedFn run =
        wide ? ByKind<Widths<DwordWidth>::TestImmF>(r.kind) : ByKind<Widths<ByteWidth>::TestImmF>(r.kind);
    return Form(general, run, 1u + r.length + (wide ? 4 : 1), true, op);
  }
  if (opcode == 0xFF) {
    const ModRM r = ReadModRM(b + 1, seg);
    Operand(op, r);
    const uint32_t length = 1u + r.length;
    // CALL and JMP through r/m end the block, since their target is known only when they run; PUSH
    // goes on. The other values drop through: 0 and 1 are INC and DEC, handled below together with
    // 0xFE, and 3, 5 and 7 take the general form there.
    if (r.reg == 2) return Form(general, ByKind<CallRmF>(r.kind), length, false, op);
    if (r.reg == 4) return Form(general, ByKind<JmpRmF>(r.kind), length, false, op);
    if (r.reg == 6) return Form(general, ByKind<PushRmF>(r.kind), length, true, op);
  }
  if (opcode == 0xFE || opcode == 0xFF) {
    const ModRM r = ReadModRM(b + 1, seg);
    if (r.reg > 1) return general;
    Operand(op, r);
    const bool wide = opcode & 1;
    DecodedFn run = nullptr;
    if (wide) {
      run = r.reg ? ByKind<Widths<DwordWidth>::Steps<true>::F>(r.kind) : ByKind<Widths<DwordWidth>::Steps<false>::F>(r.kind);
    } else {
      run = r.reg ? ByKind<Widths<ByteWidth>::Steps<true>::F>(r.kind) : ByKind<Widths<ByteWidth>::Steps<false>::F>(r.kind);
    }
    return Form(general, run, 1u + r.length, true, op);
  }
  // One-byte instructions with the register in the low three bits; bit 3 separates DEC (0x48-0x4F)
  // from INC (0x40-0x47).
  if (opcode >= 0x40 && opcode <= 0x4F) {
    op.rm = opcode & 7;
    return Form(general, (opcode & 8) ? IncDec<true> : IncDec<false>, 1, true, op);
  }
  if (opcode >= 0x50 && opcode <= 0x57) {
    op.rm = opcode & 7;
    return Form(general, PushReg, 1, true, op);
  }
  if (opcode >= 0x58 && opcode <= 0x5F) {
    op.rm = opcode & 7;
    return Form(general, PopReg, 1, true, op);
  }
  if (opcode == 0x68 || opcode == 0x6A) {
    const bool full = opcode == 0x68;
    // 0x6A pushes a doubleword as well: its single byte is sign-extended, so 6A FF pushes
    // 0xFFFFFFFF.
    op.imm = full ? Dword(b + 1) : SignedByte(b[1]);
    return Form(general, PushImm, full ? 5 : 2, true, op);
  }
  if (opcode == 0x8D) {
    const ModRM r = ReadModRM(b + 1, seg);
    // LEA of a register has no address to compute and is not a valid instruction, so it is left to
    // the general handler.
    if (r.kind == EaKind::Register) return general;
    Operand(op, r);
    return Form(general, ByKind<LeaF>(r.kind), 1u + r.length, true, op);
  }
  // Unlike most opcodes here, the width is in bit 3: 0xB0-0xB7 load a byte and 0xB8-0xBF a
  // doubleword.
  if (opcode >= 0xB0 && opcode <= 0xBF) {
    const bool wide = opcode & 8;
    op.rm = opcode & 7;
    op.imm = wide ? Dword(b + 1) : b[1];
    const DecodedFn run = wide ? MovImm<DwordWidth, EaKind::Register> : MovImm<ByteWidth, EaKind::Register>;
    return Form(general, run, wide ? 5 : 2, true, op);
  }
  if (opcode == 0xC6 || opcode == 0xC7) {
    const ModRM r = ReadModRM(b + 1, seg);
    // Only reg 0 is MOV in this group.
    if (r.reg != 0) return general;
    Operand(op, r);
    const bool wide = opcode & 1;
    op.imm = wide ? Dword(b + 1 + r.length) : b[1 + r.length];
    const DecodedFn run = wide ? ByKind<Widths<DwordWidth>::MovImmF>(r.kind) : ByKind<Widths<ByteWidth>::MovImmF>(r.kind);
    return Form(general, run, 1u + r.length + (wide ? 4 : 1), true, op);
  }
  // Three count sources share the case: an immediate byte (0xC0, 0xC1), a fixed 1 (0xD0, 0xD1) and
  // CL (0xD2, 0xD3). The fixed 1 is stored in op.imm so that it runs through the same forms as an
  // immediate; for CL the ByCl form is picked. Only the first kind adds a byte to the length.
  if (opcode == 0xC0 || opcode == 0xC1 || (opcode >= 0xD0 && opcode <= 0xD3)) {
    const ModRM r = ReadModRM(b + 1, seg);
    Operand(op, r);
    const bool byImmediate = opcode <= 0xC1;
    op.imm = byImmediate ? b[1 + r.length] : 1;
    const DecodedFn run = Shift((opcode & 1) ? DwordWidth : ByteWidth, opcode >= 0xD2, r.reg, r.kind);
    return Form(general, run, 1u + r.length + (byImmediate ? 1 : 0), true, op);
  }
  if (opcode >= 0x70 && opcode <= 0x7F) {
    // Relative to the end of the two-byte instruction: 75 FA at 0x200 gives 0x202 - 6 = 0x1FC.
    op.imm = addr + 2 + SignedByte(b[1]);
    return Form(general, JccForm(opcode & 0xF, std::make_index_sequence<16>{}), 2, false, op);
  }
  // EB FE is the jump to itself, because addr + 2 - 2 = addr. It matches no later case and reaches
  // the final return.
  if (opcode == 0xEB && b[1] != 0xFE) {  // a jump to itself ends the tick: the general form
    op.imm = addr + 2 + SignedByte(b[1]);
    return Form(general, Jmp, 2, false, op);
  }
  if (opcode == 0xE9) {
    op.imm = addr + 5 + Dword(b + 1);
    return Form(general, Jmp, 5, false, op);
  }
  if (opcode == 0xE8) {
    op.imm = addr + 5 + Dword(b + 1);
    return Form(general, Call, 5, false, op);
  }
  if (opcode == 0xC3 || opcode == 0xC2) {
    // RET with an imm16 passes on the number of extra bytes to drop from the stack, low byte
    // first: C2 08 00 gives 8. A plain RET uses the same form with 0.
    op.imm = opcode == 0xC2 ? (b[1] | (uint32_t{b[2]} << 8)) : 0;
    return Form(general, blocks386::Ret, opcode == 0xC2 ? 3 : 1, false, op);
  }
  if (opcode == 0x69 || opcode == 0x6B) {
    const ModRM r = ReadModRM(b + 1, seg);
    Operand(op, r);
    const bool full = opcode == 0x69;
    // The immediate comes after the whole ModR/M part. 0x6B holds one byte, sign-extended, so 6B
    // C0 FE multiplies EAX by -2.
    op.imm = full ? Dword(b + 1 + r.length) : SignedByte(b[1 + r.length]);
    return Form(general, ByKind<ImulImmF>(r.kind), 1u + r.length + (full ? 4 : 1), true, op);
  }
  if (opcode >= 0xA0 && opcode <= 0xA3) {  // the accumulator and the memory at an offset
    op.reg = EAX;
    // With no ModR/M byte there is no decoder to supply the default segment, so DS is filled in
    // here unless a prefix gave another one.
    op.seg = seg != NoOverride ? seg : static_cast<uint8_t>(DS);
    op.disp = Dword(b + 1);
    const bool wide = opcode & 1;
    DecodedFn run = nullptr;
    // Bit 1 means a store here, the opposite of 0x88-0x8B, where it means a load: 0xA1 loads EAX
    // and 0xA3 stores it.
    if (opcode & 2) {
      run = wide ? MovStore<DwordWidth, EaKind::Offset> : MovStore<ByteWidth, EaKind::Offset>;
    } else {
      run = wide ? MovLoad<DwordWidth, EaKind::Offset> : MovLoad<ByteWidth, EaKind::Offset>;
    }
    return Form(general, run, 5, true, op);
  }
  if (opcode == 0x90) return Form(general, Nop, 1, true, op);
  if (opcode >= 0x91 && opcode <= 0x97) {
    op.rm = opcode & 7;
    return Form(general, XchgEax, 1, true, op);
  }
  // Only the register-to-register exchange (mod bits 11) has a form; one with memory keeps the
  // general form. With mod 11 there is no SIB byte or displacement, hence the fixed length of 2.
  if (opcode == 0x87 && (b[1] >> 6) == 3) {
    Operand(op, ReadModRM(b + 1, seg));
    return Form(general, XchgRegs, 2, true, op);
  }
  if (opcode == 0x98) return Form(general, Cwde, 1, true, op);
  if (opcode == 0x99) return Form(general, Cdq, 1, true, op);
  if (opcode == 0xC9) return Form(general, blocks386::LeaveFrame, 1, true, op);
  if (opcode == 0x0F) return DecodeTwoByte(general, b, seg);
  return general;
}

// The word counterparts of Widths::Ops, with the same member names but no width argument, because
// they wrap separate Word functions.
template <int Op> struct WordOps {
  template <EaKind K> struct ToRmF { static constexpr DecodedFn value = WordAluToRm<Op, K>; };
  template <EaKind K> struct ToRegF { static constexpr DecodedFn value = WordAluToReg<Op, K>; };
  template <EaKind K> struct ImmF { static constexpr DecodedFn value = WordAluImm<Op, K>; };
};
template <EaKind K> struct WordTestRegF { static constexpr DecodedFn value = WordTestReg<K>; };
template <EaKind K> struct WordTestImmF { static constexpr DecodedFn value = WordTestImm<K>; };

// The word form of operation `operation` (0-7); shape 0: to r/m, 1: to reg, 2: with an
// immediate.
template <size_t... I>
DecodedFn WordAluForm(int operation, int shape, EaKind kind, std::index_sequence<I...>) {
  using Fn = DecodedFn (*)(EaKind);
  // The same layout as in AluForm: one table per shape, entry n for operation n, indexed without a
  // check.
  static constexpr Fn toRm[] = {&ByKind<WordOps<static_cast<int>(I)>::template ToRmF>...};
  static constexpr Fn toReg[] = {&ByKind<WordOps<static_cast<int>(I)>::template ToRegF>...};
  static constexpr Fn imm[] = {&ByKind<WordOps<static_cast<int>(I)>::template ImmF>...};
  const Fn* table = shape == 0 ? toRm : shape == 1 ? toReg : imm;
  return table[operation](kind);
}
DecodedFn WordAlu(int operation, int shape, EaKind kind) {
  return WordAluForm(operation, shape, kind, std::make_index_sequence<8>{});
}

template <bool ByCl> struct WordShifts {
  template <int Op> struct Ops {
    template <EaKind K> struct F { static constexpr DecodedFn value = WordShiftRm<Op, ByCl, K>; };
  };
};
template <bool ByCl, size_t... I>
DecodedFn WordShiftForm(int operation, EaKind kind, std::index_sequence<I...>) {
  using Fn = DecodedFn (*)(EaKind);
  static constexpr Fn forms[] = {&ByKind<WordShifts<ByCl>::template Ops<static_cast<int>(I)>::template F>...};
  return forms[operation](kind);
}
DecodedFn WordShift(bool byCl, int operation, EaKind kind) {
  const auto ops = std::make_index_sequence<8>{};
  return byCl ? WordShiftForm<true>(operation, kind, ops) : WordShiftForm<false>(operation, kind, ops);
}

// Reads a little-endian imm16 and leaves the upper half zero: the bytes 34 12 give 0x1234.
uint32_t Word(const uint8_t* b) { return b[0] | (uint32_t{b[1]} << 8); }

// True for the opcodes whose decoded forms 0x66 leaves as they are: the byte operations,
// SETcc, the hints and NOP (66 90 exchanges AX with itself).
bool WidthFree(const uint8_t* b) {
  const uint8_t opcode = b[0];
  // Below 0x40 an even opcode with low bits 0, 2 or 4 is a byte operation. Low bits 6 is even too
  // but is no arithmetic, which is why the first test is needed.
  if (opcode < 0x40) return (opcode & 7) < 6 && !(opcode & 1);
  switch (opcode) {
    case 0x80: case 0x84: case 0x88: case 0x8A: case 0x90: case 0xA8: case 0xC0: case 0xC6:
    case 0xD0: case 0xD2: case 0xF6: case 0xFE: return true;
    // SETcc writes a byte whatever the operand size, and the hints do nothing with their operand,
    // so 0x66 changes neither.
    case 0x0F: return (b[1] >= 0x90 && b[1] <= 0x9F) || (b[1] >= 0x18 && b[1] <= 0x1F);
    default: return opcode >= 0xB0 && opcode <= 0xB7;
  }
}

// The instruction at general.op.addr under 0x66: the word forms of MOV, MOV with an
// immediate, the eight operations, TEST, INC/DEC of memory and the shifts; every other
// wide instruction keeps its general form.
DecodeResult DecodeWordWidth(const Cpu& m, const DecodeResult& general, uint8_t seg) {
  const uint32_t addr = general.op.addr;
  const uint8_t* b = m.CodeMemory.data() + addr;
  // This has to come first. The tests below do not look at the width bit, so a byte operation such
  // as 0x00 would match the arithmetic case and be given a word form.
  if (WidthFree(b)) return DecodeWithDefaultWidth(m, general, seg);
  const uint8_t opcode = b[0];
  const bool compares = m.traceCompares;
  DecodedOp op;
  if (opcode < 0x40 && (opcode & 7) < 4) {
    const int operation = opcode >> 3;
    if (compares && (operation == 5 || operation == 7)) return general;
    const ModRM r = ReadModRM(b + 1, seg);
    Operand(op, r);
    return Form(general, WordAlu(operation, (opcode & 2) ? 1 : 0, r.kind), 1u + r.length, true, op);
  }
  // The low bits 4, AL with an imm8, were already taken by WidthFree, so 5 is the only accumulator
  // case left.
  if (opcode < 0x40 && (opcode & 7) == 5) {  // AX with an imm16
    const int operation = opcode >> 3;
    if (compares && (operation == 5 || operation == 7)) return general;
    op.rm = EAX;
    op.imm = Word(b + 1);
    return Form(general, WordAlu(operation, 2, EaKind::Register), 3, true, op);
  }
  if (opcode == 0x81 || opcode == 0x83) {
    const ModRM r = ReadModRM(b + 1, seg);
    if (compares && (r.reg == 5 || r.reg == 7)) return general;
    Operand(op, r);
    const uint8_t* immAt = b + 1 + r.length;
    const bool full = opcode == 0x81;
    // The mask belongs to the byte case alone. The byte is sign-extended and then cut to 16 bits,
    // so FE becomes 0xFFFE and op.imm stays within a word, as it does for 0x81.
    op.imm = full ? Word(immAt) : SignedByte(*immAt) & 0xFFFF;
    return Form(general, WordAlu(r.reg, 2, r.kind), 1u + r.length + (full ? 2 : 1), true, op);
  }
  if (opcode == 0x89 || opcode == 0x8B) {
    const ModRM r = ReadModRM(b + 1, seg);
    Operand(op, r);
    const DecodedFn run = (opcode & 2) ? ByKind<Widths<WordWidth>::MovLoadF>(r.kind)
                                       : ByKind<Widths<WordWidth>::MovStoreF>(r.kind);
    return Form(general, run, 1u + r.length, true, op);
  }
  if (opcode == 0x85) {
    const ModRM r = ReadModRM(b + 1, seg);
    Operand(op, r);
    return Form(general, ByKind<WordTestRegF>(r.kind), 1u + r.length, true, op);
  }
  if (opcode == 0xA9) {
    op.rm = EAX;
    op.imm = Word(b + 1);
    return Form(general, WordTestImm<EaKind::Register>, 3, true, op);
  }
  if (opcode == 0xF7) {
    const ModRM r = ReadModRM(b + 1, seg);
    // The word forms cover TEST alone; NOT, NEG, MUL, IMUL, DIV and IDIV of a word keep the
    // general form, unlike their doubleword versions.
    if (r.reg > 1) return general;
    Operand(op, r);
    op.imm = Word(b + 1 + r.length);
    return Form(general, ByKind<WordTestImmF>(r.kind), 1u + r.length + 2, true, op);
  }
  if (opcode == 0xFF) {
    const ModRM r = ReadModRM(b + 1, seg);
    // CALL, JMP and PUSH through r/m have decoded forms for doublewords only, so under 0x66 they
    // stay general along with the rest of the group.
    if (r.reg > 1) return general;
    Operand(op, r);
    const DecodedFn run = r.reg ? ByKind<Widths<WordWidth>::Steps<true>::F>(r.kind)
                                : ByKind<Widths<WordWidth>::Steps<false>::F>(r.kind);
    return Form(general, run, 1u + r.length, true, op);
  }
  if (opcode >= 0xB8 && opcode <= 0xBF) {
    op.rm = opcode & 7;
    op.imm = Word(b + 1);
    return Form(general, MovImm<WordWidth, EaKind::Register>, 3, true, op);
  }
  if (opcode == 0xC7) {
    const ModRM r = ReadModRM(b + 1, seg);
    if (r.reg != 0) return general;
    Operand(op, r);
    op.imm = Word(b + 1 + r.length);
    return Form(general, ByKind<Widths<WordWidth>::MovImmF>(r.kind), 1u + r.length + 2, true, op);
  }
  if (opcode == 0xC1 || opcode == 0xD1 || opcode == 0xD3) {
    const ModRM r = ReadModRM(b + 1, seg);
    Operand(op, r);
    const bool byImmediate = opcode == 0xC1;
    // 0x66 does not widen the count: it is still one byte, so 0xC1 adds 1 to the length where the
    // other word immediates add 2.
    op.imm = byImmediate ? b[1 + r.length] : 1;
    return Form(general, WordShift(opcode == 0xD3, r.reg, r.kind), 1u + r.length + (byImmediate ? 1 : 0), true, op);
  }
  // Jumps, calls, returns, pushes, pops and the 0x0F instructions that WidthFree does not accept
  // end up here. They must not be passed to DecodeWithDefaultWidth, which would read them as
  // doubleword instructions.
  return general;
}

// The prefix bytes folded into the block: all but 0x67, whose handler stops the run.
bool Foldable(uint8_t b) {
  switch (b) {
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65:
    case 0x66: case 0xF0: case 0xF2: case 0xF3: return true;
    default: return false;
  }
}

// The most prefix bytes folded before one instruction: the handlers see the opcode after
// them inside the instruction window.
constexpr uint32_t MaxFolded = 4;

// The segment register a segment-override byte names, or NoOverride.
uint8_t OverrideSegment(uint8_t b) {
  switch (b) {
    case 0x26: return ES;
    case 0x2E: return CS;
    case 0x36: return SS;
    case 0x3E: return DS;
    case 0x64: return FS;
    case 0x65: return GS;
    default: return NoOverride;
  }
}

// The prefix byte at `addr`, the first of its instruction at `first`, as the block's
// instruction number `index`. It is folded when the instruction after its prefixes fits
// in the block and in the code memory, so that the block never ends between a prefix and
// its instruction; otherwise it keeps its general form.
DecodeResult DecodePrefix(const Cpu& m, const DecodeResult& general, uint32_t first, size_t index) {
  const uint32_t addr = general.op.addr;
  const uint8_t* code = m.CodeMemory.data();
  // The scan starts at the first prefix, not at this one, so that the limit applies to the whole
  // run of prefixes. It stops at a byte that is not foldable or once five prefixes have been
  // passed, and five fail the test below.
  uint32_t opcodeAt = first;
  while (opcodeAt - first <= MaxFolded && Foldable(code[opcodeAt])) ++opcodeAt;
  // The sum counts the instructions already in the block, the prefixes from this one on and the
  // instruction itself. With two prefixes starting at index 3, the first gives 3 + 2 + 1 = 6 and
  // the second 4 + 1 + 1 = 6, so both reach the same answer and a run is not folded in part.
  const bool fits = opcodeAt - first <= MaxFolded && code[opcodeAt] != 0x67 &&
                    index + (opcodeAt - addr) + 1 <= MaxBlockLength && opcodeAt < m.CodeMemory.size;
  if (!fits) return general;
  DecodedOp op;
  // The start of the run is handed on in op.disp: DecodeI386 reads it back from the last decoded
  // form when it comes to the next prefix or to the instruction.
  op.disp = first;
  return Form(general, PrefixByte, 1, true, op);
}

// The instruction at general.op.addr after the folded prefixes [first, addr). Its general
// handler puts the prefixes in force first (EnterPrefixed). A repeated string instruction
// keeps its general form.
DecodeResult DecodePrefixed(const Cpu& m, DecodeResult general, uint32_t first) {
  const uint32_t addr = general.op.addr;
  const uint8_t* code = m.CodeMemory.data();
  // Set before the decoding below, because Form copies the handler from `general`. A decoded form
  // that falls back then goes through EnterPrefixed as well, not just an instruction that stays
  // general.
  general.op.handler = EnterPrefixed;
  bool word = false;
  uint8_t seg = NoOverride;
  // One 0x66 anywhere in the run is enough, while the last segment override wins: 2E 66 3E gives
  // the word width and DS. 0xF0, 0xF2 and 0xF3 do not affect the choice of form.
  for (uint32_t at = first; at < addr; ++at) {
    word = word || code[at] == 0x66;
    if (OverrideSegment(code[at]) != NoOverride) seg = OverrideSegment(code[at]);
  }
  if (IsStringOpcode(code[addr])) return general;
  return word ? DecodeWordWidth(m, general, seg) : DecodeWithDefaultWidth(m, general, seg);
}

}  // namespace

DecodeResult DecodeI386(const Cpu& m, uint32_t addr, const std::vector<DecodedOp>& before) {
  const DecodeResult general = DecodeGeneral(m, addr);
  // The form of the previous instruction serves as the mark: PrefixByte means a folded prefix,
  // whose op.disp holds the start of its run. A prefix that kept its general form does not count.
  // With an empty block there is nothing to look back at, and `first` is the address itself.
  const bool afterPrefix = !before.empty() && before.back().run == PrefixByte;
  const uint32_t first = afterPrefix ? before.back().disp : addr;
  // Tested before afterPrefix, so that a second or third prefix extends the run instead of being
  // decoded as the instruction it belongs to. before.size() is the index this instruction will
  // have in the block.
  if (Foldable(m.CodeMemory.data()[addr])) return DecodePrefix(m, general, first, before.size());
  if (afterPrefix) return DecodePrefixed(m, general, first);
  return DecodeWithDefaultWidth(m, general, NoOverride);
}

}  // namespace zavik
