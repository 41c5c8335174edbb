// The legacy rules' decoder of blocks: the hot instructions get their decoded forms
// (legacy_forms.h), every other one the general form, which ends the block. It reads the
// instruction's bytes top-down: the opcode, the ModR/M byte with its SIB byte and
// displacement, the immediate. Where a handler treats a case apart (a parity condition,
// which it does not run; a jump to itself, which ends the tick; LEA of a register; the
// rotates, which step bit by bit; SBB, SUB and CMP under the comparison trace), the
// instruction keeps the general form.
#include <cstring>
#include <utility>

#include "core/blocks/build.h"
#include "core/blocks/modrm.h"
#include "core/blocks/legacy_forms.h"

namespace zavik {

namespace {

using namespace decoding;
using namespace blocks_legacy;

// F<K>::value for the recipe `kind`: picks the form compiled for it.
template <template <EaKind> class F>
DecodedFn ByKind(EaKind kind) {
  // The recipe is known only at run time while the forms are compiled per recipe, so this switch
  // bridges the two. Index has no case of its own: it is what remains for the default, so a new
  // EaKind added without a case here would get the Index form.
  switch (kind) {
    case EaKind::Register: return F<EaKind::Register>::value;
    case EaKind::Offset: return F<EaKind::Offset>::value;
    case EaKind::Base: return F<EaKind::Base>::value;
    case EaKind::BaseIndex: return F<EaKind::BaseIndex>::value;
    default: return F<EaKind::Index>::value;
  }
}

// ByKind takes a class template with one EaKind parameter, and a function template cannot be
// passed in that place. So each form is wrapped in a struct whose `value` is the form's address,
// with the width fixed by the enclosing struct. A new form that works on r/m needs such a wrapper
// before ByKind can pick it.
template <int W> struct Widths {
  template <EaKind K> struct MovStoreF { static constexpr DecodedFn value = MovStore<W, K>; };
  template <EaKind K> struct MovLoadF { static constexpr DecodedFn value = MovLoad<W, K>; };
  template <EaKind K> struct TestRegF { static constexpr DecodedFn value = TestReg<W, K>; };
  template <EaKind K> struct TestImmF { static constexpr DecodedFn value = TestImm<W, K>; };
  template <EaKind K> struct MovImmF { static constexpr DecodedFn value = MovImm<W, K>; };
  template <EaKind K> struct IncF { static constexpr DecodedFn value = IncRm<W, K>; };
  template <EaKind K> struct DecF { static constexpr DecodedFn value = DecRm<W, K>; };
  template <EaKind K> struct MulF { static constexpr DecodedFn value = Mul<W, K>; };
  template <EaKind K> struct DivF { static constexpr DecodedFn value = Div<W, K>; };
  template <bool Negate> struct Unary {
    template <EaKind K> struct F { static constexpr DecodedFn value = NotNeg<Negate, W, K>; };
  };
  template <bool Signed> struct Extends {
    template <EaKind K> struct F { static constexpr DecodedFn value = blocks_legacy::MovExtend<W, Signed, K>; };
  };
  // The operation number is fixed one level further out, so that each of the three wrappers still
  // has the recipe as its one open parameter.
  template <int Op> struct Ops {
    template <EaKind K> struct ToRmF { static constexpr DecodedFn value = AluToRm<Op, W, K>; };
    template <EaKind K> struct ToRegF { static constexpr DecodedFn value = AluToReg<Op, W, K>; };
    template <EaKind K> struct ImmF { static constexpr DecodedFn value = AluImm<Op, W, K>; };
  };
};
// ByCl is part of the type because the count's source is compiled into the form, not looked up
// when it runs.
template <int W, bool ByCl> struct Shifts {
  template <int Op> struct Ops {
    template <EaKind K> struct F { static constexpr DecodedFn value = ShiftRm<Op, W, ByCl, K>; };
  };
};
template <EaKind K> struct ImulImmF { static constexpr DecodedFn value = ImulImm<K>; };
template <EaKind K> struct ImulRegF { static constexpr DecodedFn value = ImulReg<K>; };
template <EaKind K> struct LeaF { static constexpr DecodedFn value = LoadAddress<K>; };
// The width is absent here, as SETcc writes a byte whatever the condition.
template <int C> struct Conditions {
  template <EaKind K> struct SetF { static constexpr DecodedFn value = SetOn<C, K>; };
};

// How an ALU operation's operands are laid out.
enum class Shape { ToRm, ToReg, Imm };

// The form of operation `operation` (0-7) at width W, picked from the forms' table.
template <int W, size_t... I>
DecodedFn AluForm(int operation, Shape shape, EaKind kind, std::index_sequence<I...>) {
  using Fn = DecodedFn (*)(EaKind);
  static constexpr Fn toRm[] = {&ByKind<Widths<W>::template Ops<static_cast<int>(I)>::template ToRmF>...};
  static constexpr Fn toReg[] = {&ByKind<Widths<W>::template Ops<static_cast<int>(I)>::template ToRegF>...};
  static constexpr Fn imm[] = {&ByKind<Widths<W>::template Ops<static_cast<int>(I)>::template ImmF>...};
  const Fn* table = shape == Shape::ToRm ? toRm : shape == Shape::ToReg ? toReg : imm;
  // The table picks the operation and the call then picks the recipe. There is no range check:
  // `operation` must be 0-7, which holds because callers take it from a three-bit field or from an
  // opcode below 0x40 shifted right by 3.
  return table[operation](kind);
}

// The width is a template argument, so the run-time flag has to branch between two instantiations.
// Callers pass bit 0 of the opcode for it.
DecodedFn Alu(bool wide, int operation, Shape shape, EaKind kind) {
  if (!wide) return AluForm<ByteWidth>(operation, shape, kind, std::make_index_sequence<8>{});
  return AluForm<DwordWidth>(operation, shape, kind, std::make_index_sequence<8>{});
}

// SHL, SHR, SAR and /6 (operation 4-7) at width W, by CL or by the immediate.
template <int W, bool ByCl, size_t... I>
DecodedFn ShiftForm(int operation, EaKind kind, std::index_sequence<I...>) {
  using Fn = DecodedFn (*)(EaKind);
  static constexpr Fn forms[] = {&ByKind<Shifts<W, ByCl>::template Ops<static_cast<int>(I) + 4>::template F>...};
  // An operation below 4 would index before the table. DecodeLegacy returns the general form for
  // those before it calls Shift.
  return forms[operation - 4](kind);
}

DecodedFn Shift(bool wide, bool byCl, int operation, EaKind kind) {
  const auto ops = std::make_index_sequence<4>{};
  if (!wide) return byCl ? ShiftForm<ByteWidth, true>(operation, kind, ops) : ShiftForm<ByteWidth, false>(operation, kind, ops);
  return byCl ? ShiftForm<DwordWidth, true>(operation, kind, ops) : ShiftForm<DwordWidth, false>(operation, kind, ops);
}

// The parity conditions (0xA, 0xB) have no decoded form.
constexpr bool IsParity(int c) { return c >> 1 == 5; }
// Condition 0xA and 0xB stand in for themselves in the tables and are never picked.
constexpr int Tabled(int c) { return IsParity(c) ? 0 : c; }

template <size_t... C>
DecodedFn JccForm(int c, std::index_sequence<C...>) {
  // The table has all 16 entries so that the condition indexes it directly. Entries 0xA and 0xB
  // hold the form of condition 0, which would test the wrong flag, so callers must filter with
  // IsParity first.
  static constexpr DecodedFn forms[] = {&Jcc<Tabled(static_cast<int>(C))>...};
  return forms[c];
}
template <size_t... C>
DecodedFn SetForm(int c, EaKind kind, std::index_sequence<C...>) {
  using Fn = DecodedFn (*)(EaKind);
  // Same layout as in JccForm, with one more step, since a SETcc also has an operand whose recipe
  // must be picked.
  static constexpr Fn forms[] = {&ByKind<Conditions<Tabled(static_cast<int>(C))>::template SetF>...};
  return forms[c](kind);
}

// Fills the operand fields of `op` from `r`.
void Operand(DecodedOp& op, const ModRM& r) {
  // `imm` is left alone: an immediate lies after the ModR/M bytes and its size depends on the
  // opcode, so the caller reads it.
  op.reg = r.reg;
  op.rm = r.rm;
  op.index = r.index;
  op.scale = r.scale;
  op.seg = r.seg;
  op.disp = r.disp;
}

// A decoded form that goes on (goesOn) or ends the block.
DecodeResult Form(const DecodeResult& general, DecodedFn run, uint32_t length, bool goesOn, DecodedOp op) {
  // `op` is a copy in which the caller has filled the operands. The handler and address come from
  // the general decoding, so the instruction stays tied to the same handler whichever form runs
  // it.
  op.run = run;
  op.handler = general.op.handler;
  op.addr = general.op.addr;
  // `length` counts the whole instruction, opcode and immediate included. The longest built here
  // is 11 bytes (opcode, ModR/M, SIB, 4 of displacement, 4 of immediate), so the cast loses
  // nothing.
  op.length = static_cast<uint8_t>(length);
  return {op, goesOn};
}

// The two-byte instructions after 0x0F at b[0].
DecodeResult DecodeTwoByte(const DecodeResult& general, const uint8_t* b) {
  const uint8_t second = b[1];
  DecodedOp op;
  if (second >= 0x80 && second <= 0x8F && !IsParity(second & 0xF)) {
    // The displacement counts from the end of the instruction: two opcode bytes and four of
    // displacement. Unsigned wrap-around handles backward jumps: at 0x1000 with displacement
    // 0xFFFFFFF0 the target is 0x1006 - 0x10 = 0xFF6.
    op.imm = general.op.addr + 6 + Dword(b + 2);
    return Form(general, JccForm(second & 0xF, std::make_index_sequence<16>{}), 6, false, op);
  }
  if (second >= 0x90 && second <= 0x9F && !IsParity(second & 0xF)) {
    const ModRM r = ReadModRM(b + 2);
    Operand(op, r);
    // ReadModRM starts after both opcode bytes and r.length covers only what it read, hence the 2
    // added here and in the cases below.
    return Form(general, SetForm(second & 0xF, r.kind, std::make_index_sequence<16>{}), 2u + r.length, true, op);
  }
  if (second == 0xAF) {
    const ModRM r = ReadModRM(b + 2);
    Operand(op, r);
    return Form(general, ByKind<ImulRegF>(r.kind), 2u + r.length, true, op);
  }
  if (second == 0xB6 || second == 0xB7 || second == 0xBE || second == 0xBF) {
    const ModRM r = ReadModRM(b + 2);
    Operand(op, r);
    const bool fromWord = second & 1;  // read at doubleword width, bits 0-15 kept
    // Bit 3 tells 0xBE and 0xBF (sign) from 0xB6 and 0xB7 (zero); bit 0 tells a word source from a
    // byte.
    const bool sign = second & 8;
    DecodedFn run = nullptr;
    if (fromWord) {
      run = sign ? ByKind<Widths<DwordWidth>::Extends<true>::F>(r.kind) : ByKind<Widths<DwordWidth>::Extends<false>::F>(r.kind);
    } else {
      run = sign ? ByKind<Widths<ByteWidth>::Extends<true>::F>(r.kind) : ByKind<Widths<ByteWidth>::Extends<false>::F>(r.kind);
    }
    return Form(general, run, 2u + r.length, true, op);
  }
  // The parity Jcc and SETcc come here too, since the tests above let them through.
  return general;
}

// 0xF6/0xF7: TEST with an immediate, NOT, NEG, MUL and DIV; IMUL (which the handler does
// not run) and IDIV keep the general form.
DecodeResult DecodeUnary(const DecodeResult& general, const uint8_t* b) {
  const ModRM r = ReadModRM(b + 1);
  if (r.reg == 5 || r.reg == 7) return general;
  DecodedOp op;
  Operand(op, r);
  const bool wide = b[0] & 1;
  if (r.reg == 4) {
    const DecodedFn run = wide ? ByKind<Widths<DwordWidth>::MulF>(r.kind) : ByKind<Widths<ByteWidth>::MulF>(r.kind);
    return Form(general, run, 1u + r.length, true, op);
  }
  if (r.reg == 6) {
    const DecodedFn run = wide ? ByKind<Widths<DwordWidth>::DivF>(r.kind) : ByKind<Widths<ByteWidth>::DivF>(r.kind);
    return Form(general, run, 1u + r.length, true, op);
  }
  // /1 is decoded as TEST just like /0. These two are the only members of the group with an
  // immediate, so they alone add its size: 0xF7 /0 on a register takes 1 + 1 + 4 = 6 bytes.
  if (r.reg <= 1) {
    op.imm = wide ? Dword(b + 1 + r.length) : b[1 + r.length];
    const DecodedFn run =
        wide ? ByKind<Widths<DwordWidth>::TestImmF>(r.kind) : ByKind<Widths<ByteWidth>::TestImmF>(r.kind);
    return Form(general, run, 1u + r.length + (wide ? 4 : 1), true, op);
  }
  // Only /2 (NOT) and /3 (NEG) are left at this point; the returns above have taken the other six
  // values.
  const bool negate = r.reg == 3;
  DecodedFn run = nullptr;
  if (wide) {
    run = negate ? ByKind<Widths<DwordWidth>::Unary<true>::F>(r.kind) : ByKind<Widths<DwordWidth>::Unary<false>::F>(r.kind);
  } else {
    run = negate ? ByKind<Widths<ByteWidth>::Unary<true>::F>(r.kind) : ByKind<Widths<ByteWidth>::Unary<false>::F>(r.kind);
  }
  return Form(general, run, 1u + r.length, true, op);
}

// 0xFE/0xFF /0 and /1: INC and DEC of r/m; the calls, jumps and pushes of the group keep
// the general form.
DecodeResult DecodeIncDec(const DecodeResult& general, const uint8_t* b) {
  const ModRM r = ReadModRM(b + 1);
  // This must come before the form is picked, because the choice below treats any nonzero reg
  // field as DEC.
  if (r.reg > 1) return general;
  DecodedOp op;
  Operand(op, r);
  const bool wide = b[0] & 1;
  DecodedFn run = nullptr;
  if (wide) {
    run = r.reg ? ByKind<Widths<DwordWidth>::DecF>(r.kind) : ByKind<Widths<DwordWidth>::IncF>(r.kind);
  } else {
    run = r.reg ? ByKind<Widths<ByteWidth>::DecF>(r.kind) : ByKind<Widths<ByteWidth>::IncF>(r.kind);
  }
  return Form(general, run, 1u + r.length, true, op);
}

// SBB, SUB and CMP log under the comparison trace: their general form then.
bool Traced(const Cpu& m, int operation) { return m.traceCompares && arithmetic_rules::Subtracts(operation); }

}  // namespace

// Decodes the one instruction at `addr` by a chain of opcode tests in which the first match
// returns, so some later tests rely on what earlier ones have taken. The general decoding is made
// first because it serves twice: as the answer when nothing matches or a case is refused, and as
// the source of the handler and address that Form copies. The machine is only read. Each branch
// must give the exact length and say whether the block goes on, which is false for jumps, calls,
// returns and loops.
DecodeResult DecodeLegacy(const Cpu& m, uint32_t addr) {
  const DecodeResult general = DecodeGeneral(m, addr);
  const uint8_t* b = m.CodeMemory.data() + addr;
  const uint8_t opcode = b[0];
  DecodedOp op;

  // Two-operand arithmetic and logic between a register and r/m.
  if (opcode < 0x40 && (opcode & 7) < 4) {
    // The opcode holds everything but the operands: bits 3-5 the operation, bit 1 the direction,
    // bit 0 the width. 0x2B gives 0x2B >> 3 = 5 (SUB), bit 1 set (into the register) and bit 0 set
    // (doubleword).
    const int operation = opcode >> 3;
    // The trace switch is read at decoding, so the form chosen reflects its value at that moment.
    if (Traced(m, operation)) return general;
    const ModRM r = ReadModRM(b + 1);
    Operand(op, r);
    const Shape shape = (opcode & 2) ? Shape::ToReg : Shape::ToRm;
    return Form(general, Alu(opcode & 1, operation, shape, r.kind), 1u + r.length, true, op);
  }
  // Low bits 0-3 have returned above, so this takes 4 and 5. Opcodes with low bits 6 and 7 pass
  // on; among them is 0x0F, which the last test of the chain picks up.
  if (opcode < 0x40 && (opcode & 7) < 6) {  // the accumulator with an immediate
    const int operation = opcode >> 3;
    if (Traced(m, operation)) return general;
    const bool wide = opcode & 1;
    // The accumulator is treated as a register r/m operand, so the forms of 0x80-0x83 serve here
    // as well. 0x3D is operation 7 (CMP) at doubleword width, 5 bytes long.
    op.rm = EAX;
    op.imm = wide ? Dword(b + 1) : b[1];
    return Form(general, Alu(wide, operation, Shape::Imm, EaKind::Register), wide ? 5 : 2, true, op);
  }
  // 0x82 is not listed and keeps the general form. The operation is in the ModR/M byte's reg
  // field, so that byte has to be read before the trace can be checked.
  if (opcode == 0x80 || opcode == 0x81 || opcode == 0x83) {
    const ModRM r = ReadModRM(b + 1);
    if (Traced(m, r.reg)) return general;
    Operand(op, r);
    const uint8_t* immAt = b + 1 + r.length;
    const bool full = opcode == 0x81;
    op.imm = full ? Dword(immAt) : SignedByte(*immAt);  // 0x80's byte too is sign-extended
    // Width and immediate size are separate for 0x83: bit 0 makes the operation a doubleword one,
    // yet the immediate is a single byte. With the byte 0xF0 the operand is 0xFFFFFFF0, and on a
    // register the length is 1 + 1 + 1 = 3.
    return Form(general, Alu(opcode & 1, r.reg, Shape::Imm, r.kind), 1u + r.length + (full ? 4 : 1), true, op);
  }
  if (opcode >= 0x88 && opcode <= 0x8B) {
    const ModRM r = ReadModRM(b + 1);
    Operand(op, r);
    DecodedFn run = nullptr;
    // Bit 0 is the width and bit 1 the direction: 0x8A loads a byte register, 0x89 stores a
    // doubleword one.
    if (opcode & 1) {
      run = (opcode & 2) ? ByKind<Widths<DwordWidth>::MovLoadF>(r.kind) : ByKind<Widths<DwordWidth>::MovStoreF>(r.kind);
    } else {
      run = (opcode & 2) ? ByKind<Widths<ByteWidth>::MovLoadF>(r.kind) : ByKind<Widths<ByteWidth>::MovStoreF>(r.kind);
    }
    return Form(general, run, 1u + r.length, true, op);
  }
  if (opcode == 0x84 || opcode == 0x85) {
    const ModRM r = ReadModRM(b + 1);
    Operand(op, r);
    const DecodedFn run =
        (opcode & 1) ? ByKind<Widths<DwordWidth>::TestRegF>(r.kind) : ByKind<Widths<ByteWidth>::TestRegF>(r.kind);
    return Form(general, run, 1u + r.length, true, op);
  }
  if (opcode == 0xA8 || opcode == 0xA9) {
    const bool wide = opcode & 1;
    op.rm = EAX;
    op.imm = wide ? Dword(b + 1) : b[1];
    // The operand is known to be a register, so the form is named outright with no need for
    // ByKind.
    const DecodedFn run = wide ? TestImm<DwordWidth, EaKind::Register> : TestImm<ByteWidth, EaKind::Register>;
    return Form(general, run, wide ? 5 : 2, true, op);
  }
  if (opcode == 0xF6 || opcode == 0xF7) return DecodeUnary(general, b);
  if (opcode == 0xFE || opcode == 0xFF) return DecodeIncDec(general, b);
  if (opcode >= 0x40 && opcode <= 0x4F) {
    op.rm = opcode & 7;
    // Bit 3 separates the two rows: 0x43 is INC of register 3 and 0x4B is DEC of the same
    // register.
    return Form(general, (opcode & 8) ? DecReg : IncReg, 1, true, op);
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
    // The short form pushes a full doubleword too: 0x6A with the byte 0xFF gives 0xFFFFFFFF.
    op.imm = full ? Dword(b + 1) : SignedByte(b[1]);
    return Form(general, PushImm, full ? 5 : 2, true, op);
  }
  if (opcode == 0xC9) return Form(general, Leave, 1, true, op);
  if (opcode >= 0xA0 && opcode <= 0xA3) {  // the accumulator and a doubleword offset
    // There is no ModR/M byte to supply a segment and displacement, so both are set by hand. The
    // offset is four bytes at either operand width, which makes the length 5 for the byte forms as
    // well.
    op.seg = DS;
    op.disp = Dword(b + 1);
    const bool wide = opcode & 1;
    DecodedFn run = nullptr;
    if (opcode & 2) {
      run = wide ? MovOffset<DwordWidth, true> : MovOffset<ByteWidth, true>;
    } else {
      run = wide ? MovOffset<DwordWidth, false> : MovOffset<ByteWidth, false>;
    }
    return Form(general, run, 5, true, op);
  }
  // The repeat prefixes 0xF2 and 0xF3 match no test in this chain, so they take the general form
  // and end their block; a string instruction is never decoded behind one in the same block.
  if (opcode == 0xA4 || opcode == 0xA5) return Form(general, (opcode & 1) ? Movs<DwordWidth> : Movs<ByteWidth>, 1, true, op);
  if (opcode == 0xAA || opcode == 0xAB) return Form(general, (opcode & 1) ? Stos<DwordWidth> : Stos<ByteWidth>, 1, true, op);
  if (opcode == 0xAC || opcode == 0xAD) return Form(general, (opcode & 1) ? Lods<DwordWidth> : Lods<ByteWidth>, 1, true, op);
  if (opcode == 0x8D) {
    const ModRM r = ReadModRM(b + 1);
    if (r.kind == EaKind::Register) return general;  // the handler loads the register's number
    Operand(op, r);
    return Form(general, ByKind<LeaF>(r.kind), 1u + r.length, true, op);
  }
  if (opcode >= 0xB0 && opcode <= 0xBF) {
    // The width is in bit 3 here, not bit 0, because the low three bits name the register: 0xB9 is
    // a doubleword move into register 1.
    const bool wide = opcode & 8;
    op.rm = opcode & 7;
    op.imm = wide ? Dword(b + 1) : b[1];
    const DecodedFn run = wide ? MovImm<DwordWidth, EaKind::Register> : MovImm<ByteWidth, EaKind::Register>;
    return Form(general, run, wide ? 5 : 2, true, op);
  }
  if (opcode == 0xC6 || opcode == 0xC7) {  // the reg field is not examined
    const ModRM r = ReadModRM(b + 1);
    Operand(op, r);
    const bool wide = opcode & 1;
    // The immediate follows any SIB byte and displacement, so its place depends on r.length. With
    // a one-byte displacement and no SIB byte, 0xC7 has it at b + 3 and is 1 + 2 + 4 = 7 bytes
    // long.
    op.imm = wide ? Dword(b + 1 + r.length) : b[1 + r.length];
    const DecodedFn run = wide ? ByKind<Widths<DwordWidth>::MovImmF>(r.kind) : ByKind<Widths<ByteWidth>::MovImmF>(r.kind);
    return Form(general, run, 1u + r.length + (wide ? 4 : 1), true, op);
  }
  if (opcode == 0xC0 || opcode == 0xC1 || (opcode >= 0xD0 && opcode <= 0xD3)) {
    const ModRM r = ReadModRM(b + 1);
    if (r.reg < 4) return general;  // the rotates
    Operand(op, r);
    const bool byImmediate = opcode <= 0xC1;
    // Only 0xC0 and 0xC1 carry a count byte, and only they add it to the length. The 1 is the
    // count of 0xD0 and 0xD1; 0xD2 and 0xD3 get it as well, but their form is the one compiled for
    // CL.
    op.imm = byImmediate ? b[1 + r.length] : 1;
    const DecodedFn run = Shift(opcode & 1, opcode >= 0xD2, r.reg, r.kind);
    return Form(general, run, 1u + r.length + (byImmediate ? 1 : 0), true, op);
  }
  if (opcode >= 0x70 && opcode <= 0x7F && !IsParity(opcode & 0xF)) {
    // The displacement is a signed byte counted from the next instruction: at 0x200 the byte 0xF0
    // (-16) gives 0x202 - 16 = 0x1F2.
    op.imm = addr + 2 + SignedByte(b[1]);
    return Form(general, JccForm(opcode & 0xF, std::make_index_sequence<16>{}), 2, false, op);
  }
  // 0xFE is -2, which cancels the instruction's own two bytes and makes the target `addr` itself.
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
  // Only the plain return is decoded; 0xC2, which also releases stack bytes, falls through to the
  // general form.
  if (opcode == 0xC3) return Form(general, blocks_legacy::Ret, 1, false, op);
  if (opcode >= 0xE0 && opcode <= 0xE3) {
    // The order follows the opcodes 0xE0-0xE3, as the index is the distance from 0xE0. Both
    // outcomes leave the block, so the form ends it as a Jcc does.
    static constexpr DecodedFn counted[] = {Loop<0xE0>, Loop<0xE1>, Loop<0xE2>, Jecxz};
    op.imm = addr + 2 + SignedByte(b[1]);
    return Form(general, counted[opcode - 0xE0], 2, false, op);
  }
  if (opcode >= 0xF8 && opcode <= 0xFD) {
    // Indexed by opcode - 0xF8, so the pairs must stay in opcode order, clear before set: 0xFD
    // gives index 5, which sets DF.
    static constexpr DecodedFn flags[] = {FlagOp<CF, false>, FlagOp<CF, true>, FlagOp<IF, false>,
                                          FlagOp<IF, true>,  FlagOp<DF, false>, FlagOp<DF, true>};
    return Form(general, flags[opcode - 0xF8], 1, true, op);
  }
  if (opcode == 0x98) return Form(general, Cwde, 1, true, op);
  if (opcode == 0x99) return Form(general, Cdq, 1, true, op);
  if (opcode == 0x69 || opcode == 0x6B) {
    const ModRM r = ReadModRM(b + 1);
    Operand(op, r);
    const uint8_t* immAt = b + 1 + r.length;
    const bool full = opcode == 0x69;
    // The reg field is the destination, not part of the opcode, so all eight values are valid.
    // 0x6B widens its byte here, which lets one form serve both opcodes.
    op.imm = full ? Dword(immAt) : SignedByte(*immAt);
    return Form(general, ByKind<ImulImmF>(r.kind), 1u + r.length + (full ? 4 : 1), true, op);
  }
  if (opcode == 0x0F) return DecodeTwoByte(general, b);
  // All that no test took ends up here, prefix bytes included, and ends the block.
  return general;
}

}  // namespace zavik
