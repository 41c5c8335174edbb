/*
 * Builds the list of x87 encodings and holds the operand values they are run on. Build appends one
 * entry per instruction with its bytes, the operands it reads and its memory format, then switches
 * chosen entries to the Native reference by name. FpuEncodings builds the list on its first call
 * and keeps it; the other accessors return views of constant tables, or sizes. The test crosses
 * the tables with its control words, so a value added to Extended is costly: the present 31 make
 * 961 pairs per control word for a two-operand entry.
 */
#include "fpu_cases.h"

namespace zavik::diff {

namespace {

using fpu::Float80;
using I = FpuInputs;
using F = MemFormat;

// ModR/M bytes: [esi] with the reg field r, and ST(1) in a register form.
constexpr uint8_t AtEsi(int r) { return static_cast<uint8_t>((r << 3) | 6); }

std::vector<FpuEncoding> Build() {
  std::vector<FpuEncoding> e;
  // The returned pointer is good only until the next add, which may move the vector's storage, so
  // callers use it at once. Entries start with Unicorn as reference and without flag input.
  auto add = [&](std::string name, std::vector<uint8_t> bytes, I in, F f = F::None) {
    e.push_back({std::move(name), std::move(bytes), in, f, Reference::Unicorn, false});
    return &e.back();
  };
  static const char* const Arith[8] = {"fadd", "fmul", "fcom", "fcomp", "fsub", "fsubr", "fdiv", "fdivr"};
  for (int r = 0; r < 8; ++r) {
    add(std::string(Arith[r]) + " st, st(1)", {0xD8, static_cast<uint8_t>(0xC1 | (r << 3))}, I::TopTwo);
    add(std::string(Arith[r]) + " dword [esi]", {0xD8, AtEsi(r)}, I::TopMemory, F::Single);
    add(std::string(Arith[r]) + " qword [esi]", {0xDC, AtEsi(r)}, I::TopMemory, F::Double);
    add("fi" + std::string(Arith[r] + 1) + " dword [esi]", {0xDA, AtEsi(r)}, I::TopMemory, F::Int32);
    add("fi" + std::string(Arith[r] + 1) + " word [esi]", {0xDE, AtEsi(r)}, I::TopMemory, F::Int16);
    // The two compares have no form that writes ST(1). For r = 3 the last line would produce 0xDE
    // 0xD9, which is fcompp and is added under that name below.
    if (r == 2 || r == 3) continue;
    add(std::string(Arith[r]) + " st(1), st", {0xDC, static_cast<uint8_t>(0xC1 | (r << 3))}, I::TopTwo);
    add(std::string(Arith[r]) + "p st(1), st", {0xDE, static_cast<uint8_t>(0xC1 | (r << 3))}, I::TopTwo);
  }
  add("fadd st, st", {0xD8, 0xC0}, I::Top);
  add("fcompp", {0xDE, 0xD9}, I::TopTwo);
  add("fucom st(1)", {0xDD, 0xE1}, I::TopTwo);
  add("fucomp st(1)", {0xDD, 0xE9}, I::TopTwo);
  add("fucompp", {0xDA, 0xE9}, I::TopTwo);
  add("fucomi st, st(1)", {0xDB, 0xE9}, I::TopTwo);
  add("fcomi st, st(1)", {0xDB, 0xF1}, I::TopTwo);
  add("fucomip st, st(1)", {0xDF, 0xE9}, I::TopTwo);
  add("fcomip st, st(1)", {0xDF, 0xF1}, I::TopTwo);
  add("ftst", {0xD9, 0xE4}, I::Top);
  add("fxam", {0xD9, 0xE5}, I::Top);
  static const char* const Cmov[8] = {"fcmovb", "fcmove", "fcmovbe", "fcmovu", "fcmovnb", "fcmovne", "fcmovnbe", "fcmovnu"};
  // The first four conditions use 0xDA and their negations 0xDB with the same reg field: c = 5
  // gives 0xDB 0xC9, fcmovne. readsFlags makes the test repeat each operand pair under five flag
  // settings.
  for (int c = 0; c < 8; ++c)
    add(std::string(Cmov[c]) + " st, st(1)", {static_cast<uint8_t>(c < 4 ? 0xDA : 0xDB), static_cast<uint8_t>(0xC1 | ((c & 3) << 3))}, I::TopTwo)
        ->readsFlags = true;
  // Loads and stores.
  add("fld dword [esi]", {0xD9, AtEsi(0)}, I::Memory, F::Single);
  add("fld qword [esi]", {0xDD, AtEsi(0)}, I::Memory, F::Double);
  add("fld tword [esi]", {0xDB, AtEsi(5)}, I::Memory, F::Extended);
  add("fild word [esi]", {0xDF, AtEsi(0)}, I::Memory, F::Int16);
  add("fild dword [esi]", {0xDB, AtEsi(0)}, I::Memory, F::Int32);
  add("fild qword [esi]", {0xDF, AtEsi(5)}, I::Memory, F::Int64);
  add("fbld tword [esi]", {0xDF, AtEsi(4)}, I::Memory, F::Bcd);
  // For the stores the test takes just the first value of the format's table, as the memory
  // content before the write, and then compares 32 bytes at [esi], so bytes written past the
  // operand show up.
  add("fst dword [esi]", {0xD9, AtEsi(2)}, I::Top, F::Single);
  add("fstp dword [esi]", {0xD9, AtEsi(3)}, I::Top, F::Single);
  add("fst qword [esi]", {0xDD, AtEsi(2)}, I::Top, F::Double);
  add("fstp qword [esi]", {0xDD, AtEsi(3)}, I::Top, F::Double);
  add("fstp tword [esi]", {0xDB, AtEsi(7)}, I::Top, F::Extended);
  add("fist word [esi]", {0xDF, AtEsi(2)}, I::Top, F::Int16);
  add("fistp word [esi]", {0xDF, AtEsi(3)}, I::Top, F::Int16);
  add("fist dword [esi]", {0xDB, AtEsi(2)}, I::Top, F::Int32);
  add("fistp dword [esi]", {0xDB, AtEsi(3)}, I::Top, F::Int32);
  add("fistp qword [esi]", {0xDF, AtEsi(7)}, I::Top, F::Int64);
  add("fbstp tword [esi]", {0xDF, AtEsi(6)}, I::Top, F::Bcd);
  add("fld st(1)", {0xD9, 0xC1}, I::TopTwo);
  add("fxch st(1)", {0xD9, 0xC9}, I::TopTwo);
  add("fst st(1)", {0xDD, 0xD1}, I::TopTwo);
  add("fstp st(1)", {0xDD, 0xD9}, I::TopTwo);
  add("ffree st(1)", {0xDD, 0xC1}, I::TopTwo);
  // Constants and the stack pointer.
  static const char* const Constants[7] = {"fld1", "fldl2t", "fldl2e", "fldpi", "fldlg2", "fldln2", "fldz"};
  // Bytes 0xE8 to 0xEE follow the order of the names. With I::None the stack operands stay fixed,
  // but the test still varies the control word, so the constants are loaded under every rounding
  // mode.
  for (int c = 0; c < 7; ++c) add(Constants[c], {0xD9, static_cast<uint8_t>(0xE8 + c)}, I::None);
  add("fincstp", {0xD9, 0xF7}, I::None);
  add("fdecstp", {0xD9, 0xF6}, I::None);
  add("fnop", {0xD9, 0xD0}, I::None);
  add("fnstsw ax", {0xDF, 0xE0}, I::None);
  add("fnstsw word [esi]", {0xDD, AtEsi(7)}, I::None);
  add("fnstcw word [esi]", {0xD9, AtEsi(7)}, I::None);
  // Int16 makes the loaded control words come from Int16s, where 0x037F masks every exception and
  // 0x0C00 unmasks them and rounds toward zero.
  add("fldcw word [esi]", {0xD9, AtEsi(5)}, I::Memory, F::Int16);
  // The test recognises this entry by the prefix fnstenv and skips the pointer bytes of the stored
  // environment; under another name they would be compared.
  add("fnstenv [esi]", {0xD9, AtEsi(6)}, I::None);
  add("fnclex", {0xDB, 0xE2}, I::None);
  add("fninit", {0xDB, 0xE3}, I::None);
  add("fwait", {0x9B}, I::None);
  // One-operand arithmetic.
  add("fchs", {0xD9, 0xE0}, I::Top);
  add("fabs", {0xD9, 0xE1}, I::Top);
  add("fsqrt", {0xD9, 0xFA}, I::Top);
  add("frndint", {0xD9, 0xFC}, I::Top);
  add("fxtract", {0xD9, 0xF4}, I::Top);
  add("fprem", {0xD9, 0xF8}, I::TopTwo);
  add("fprem1", {0xD9, 0xF5}, I::TopTwo);
  add("fscale", {0xD9, 0xFD}, I::TopTwo);
  // The transcendental instructions: Unicorn computes them in the host's double precision
  // (its x87 helpers round through a C double), so their last bits and flags are not the
  // x87's; the host's own x87 is the reference.
  struct Transcendental {
    const char* name;
    uint8_t modrm;
    I in;
  };
  static constexpr Transcendental Transcendentals[] = {
      {"fsin", 0xFE, I::Top},   {"fcos", 0xFF, I::Top},     {"fsincos", 0xFB, I::Top}, {"fptan", 0xF2, I::Top},
      {"f2xm1", 0xF0, I::Top},  {"fpatan", 0xF3, I::TopTwo}, {"fyl2x", 0xF1, I::TopTwo}, {"fyl2xp1", 0xF9, I::TopTwo}};
  for (const Transcendental& t : Transcendentals) add(t.name, {0xD9, t.modrm}, t.in)->reference = Reference::Native;
  // Where Unicorn's x87 gives other results than the x87's (each seen against the host's
  // x87 in this test), the host's x87 alone is the reference.
  struct Departure {
    // Names must equal the strings given to add, letter for letter: one that matches nothing is
    // passed over silently and its encoding keeps the Unicorn reference.
    std::vector<std::string> names;
    const char* why;
  };
  static const Departure Departures[] = {
      {{"fcomi st, st(1)", "fucomi st, st(1)", "fcomip st, st(1)", "fucomip st, st(1)"}, "OF, SF and AF are left as they were, not cleared"},
      {{"fxam"}, "an unnormal is classed as a normal number"},
      {{"fld dword [esi]", "fld qword [esi]"}, "a signalling NaN is loaded without being made quiet"},
      {{"fst dword [esi]", "fstp dword [esi]", "fst qword [esi]", "fstp qword [esi]"},
       "a signalling NaN is stored as the default NaN, not as the quiet form of itself"},
      {{"fbstp tword [esi]"}, "a negative zero or fraction stores without its sign; the invalid store is not the BCD indefinite"},
      {{"fldl2t", "fldl2e", "fldpi", "fldlg2", "fldln2"}, "the constant ignores the rounding control"},
      {{"fldcw word [esi]"}, "the reserved bits are kept (bit 6 reads as 1 on the x87, bits 13-15 as 0)"},
      {{"fnstenv [esi]"}, "the unused upper halves of the words are stored as zeros, not ones"},
      {{"fsqrt"}, "C2 is set for a negative operand"},
      {{"fincstp", "fdecstp"}, "C0, C2 and C3 are cleared, not kept"},
      {{"fxtract"}, "a denormal is split without being normalised"},
      {{"fprem", "fprem1"}, "the invalid result is the positive NaN, denormal operands are not normalised"},
      {{"fscale"}, "a signalling NaN passes unchanged, infinite and NaN scales give other results"},
  };
  // Runs after the last add so that each entry is there to be found. The test never runs a Native
  // entry on Unicorn, while a Unicorn entry is compared with the host's x87 too.
  for (const Departure& d : Departures)
    for (FpuEncoding& x : e)
      for (const std::string& n : d.names)
        if (x.name == n) x.reference = Reference::Native;
  return e;
}

// Each entry is the 64-bit mantissa with its explicit integer bit, then the sign and the exponent
// biased by 0x3FFF: 0xC000000000000000 is 1.5, and exponent 0x4000 doubles it to 3. The first
// entry has a second role: the test's full and empty stack cases use it for the stack operands an
// encoding reads.
constexpr Float80 Extended[] = {
    {0, 0x0000},                                    // +0
    {0, 0x8000},                                    // -0
    {0x8000000000000000ull, 0x3FFF},                // 1
    {0xC000000000000000ull, 0xBFFF},                // -1.5
    {0xC000000000000000ull, 0x4000},                // 3
    {0xAAAAAAAAAAAAAAABull, 0x3FFD},                // 1/3
    {0xC90FDAA22168C235ull, 0x4000},                // pi
    {0x8000000000000000ull, 0x0001},                // the smallest normal
    {0x0000000000000001ull, 0x0000},                // the smallest denormal
    {0x7FFFFFFFFFFFFFFFull, 0x8000},                // the largest denormal, negative
    {0xFFFFFFFFFFFFFFFFull, 0x7FFE},                // the largest normal
    {0xFFFFFFFFFFFFFFFFull, 0xFFFE},                // its negative
    {0x8000000000000000ull, 0x7FFF},                // +inf
    {0x8000000000000000ull, 0xFFFF},                // -inf
    {0xC000000000000001ull, 0x7FFF},                // a quiet NaN
    {0x8000000000000001ull, 0x7FFF},                // a signalling NaN
    {0xE000000000000000ull, 0xFFFF},                // a negative quiet NaN, larger payload
    {0xA000000000000000ull, 0x7FFF},                // a signalling NaN, larger payload
    {0x8000008000000000ull, 0x3FFF},                // 1 + 2^-24: a tie in single precision
    {0x8000000000000400ull, 0x3FFF},                // 1 + 2^-53: a tie in double precision
    {0x8000000000000003ull, 0x3FFF},                // 1 + 3 ulp
    {0xFFFFFFFFFFFFFFFFull, 0x3FFF},                // just below 2
    {0x8000000000000000ull, 0x403E},                // 2^63
    {0xA000000000000000ull, 0xC000},                // -2.5
    {0x9502F90000000000ull, 0x4020},                // 1e10
    {0xFFFF800000000000ull, 0x400E},                // 65535.5
    {0x8000000000000000ull, 0x7E7F},                // 2^16000
    {0x8000000000000000ull, 0x017F},                // 2^-16000
    {0xFFFFFF8000000000ull, 0x407E},                // the largest single
    {0x8000000000000000ull, 0x3F81},                // the smallest normal single
    {0x4000000000000000ull, 0x4000},                // an unnormal
};

// Singles and Doubles list the same kinds of values in the same order, ending with 1/3 and the
// value just above 1. The bits sit in low; high stays 0 because neither format reaches past 8
// bytes.
constexpr RawOperand Singles[] = {
    {0x00000000, 0}, {0x80000000, 0}, {0x3F800000, 0}, {0xBFC00000, 0}, {0x00000001, 0}, {0x807FFFFF, 0},
    {0x7F7FFFFF, 0}, {0x00800000, 0}, {0x7F800000, 0}, {0xFF800000, 0}, {0x7FC00001, 0}, {0x7F800001, 0},
    {0x3EAAAAAB, 0}, {0x3F800001, 0},
};
constexpr RawOperand Doubles[] = {
    {0x0000000000000000ull, 0}, {0x8000000000000000ull, 0}, {0x3FF0000000000000ull, 0}, {0xBFF8000000000000ull, 0},
    {0x0000000000000001ull, 0}, {0x800FFFFFFFFFFFFFull, 0}, {0x7FEFFFFFFFFFFFFFull, 0}, {0x0010000000000000ull, 0},
    {0x7FF0000000000000ull, 0}, {0xFFF0000000000000ull, 0}, {0x7FF8000000000001ull, 0}, {0x7FF0000000000001ull, 0},
    {0x3FD5555555555555ull, 0}, {0x3FF0000000000001ull, 0},
};
constexpr RawOperand Int16s[] = {{0, 0}, {1, 0}, {0xFFFF, 0}, {0x7FFF, 0}, {0x8000, 0}, {12345, 0}, {0x037F, 0}, {0x0C00, 0}, {0x0000, 0}};
constexpr RawOperand Int32s[] = {{0, 0}, {1, 0}, {0xFFFFFFFF, 0}, {0x7FFFFFFF, 0}, {0x80000000, 0}, {0x00ABCDEF, 0}};
constexpr RawOperand Int64s[] = {{0, 0}, {1, 0}, {0xFFFFFFFFFFFFFFFFull, 0}, {0x7FFFFFFFFFFFFFFFull, 0},
                                 {0x8000000000000000ull, 0}, {0x0123456789ABCDEFull, 0}};
// Packed BCD: low holds sixteen digits, the low byte of high two more, and bit 15 of high the
// sign. The second entry is -0, the third 781234567890123456, and the fourth is eighteen nines,
// negative.
constexpr RawOperand Bcds[] = {{0, 0}, {0, 0x8000}, {0x1234567890123456ull, 0x0078}, {0x9999999999999999ull, 0x8099}, {0x42, 0}};

}  // namespace

std::span<const FpuEncoding> FpuEncodings() {
  // The static vector is built once and not changed afterwards, so spans stay valid. The test
  // takes begin() and end() from two separate calls, which works only because both see the same
  // vector.
  static const std::vector<FpuEncoding> all = Build();
  return all;
}

std::span<const Float80> ExtendedOperands() { return Extended; }

// Extended and None both end in the default and yield an empty span: the test reads Extended from
// ExtendedOperands and puts one default operand in place of an empty list.
std::span<const RawOperand> MemoryOperands(MemFormat f) {
  switch (f) {
    case F::Single: return Singles;
    case F::Double: return Doubles;
    case F::Int16: return Int16s;
    case F::Int32: return Int32s;
    case F::Int64: return Int64s;
    case F::Bcd: return Bcds;
    default: return {};
  }
}

// Sizes in memory, up to the 10 bytes that the two fields of a RawOperand hold; None gives 0.
int FormatBytes(MemFormat f) {
  switch (f) {
    case F::Single: case F::Int32: return 4;
    case F::Double: case F::Int64: return 8;
    case F::Int16: return 2;
    case F::Extended: case F::Bcd: return 10;
    default: return 0;
  }
}

}  // namespace zavik::diff
