// The kernel on the host's own x87: each operation runs as the same x87 instruction with
// the guest's control word and condition codes loaded (FLDENV), and its status word read
// back (FNSTSW) before anything else can touch it. FNCLEX then drops whatever exception
// the guest left unmasked, so the host never traps, and FNINIT leaves the host's stack
// empty as its ABI wants; the host's own control word is put back at the end.
#include "core/fpu/kernel.h"

#if defined(__i386__) || defined(__x86_64__)

#include <cstring>

namespace zavik::fpu::host {

namespace {

// The 28-byte environment FLDENV loads in 32-bit form: every register empty.
struct alignas(16) Environment {
  uint32_t control, status, tags, ip, cs, dp, ds;
};
static_assert(sizeof(Environment) == 28 || sizeof(Environment) == 32);

Environment EnvironmentFor(Env env) {
  return {env.control, static_cast<uint32_t>(env.conditions & 0x4700), 0xFFFF, 0, 0, 0, 0};
}

// An 80-bit operand as the host stores it.
struct alignas(16) Ext {
  uint8_t bytes[16];
};

Ext ToExt(Float80 v) {
  Ext e{};
  std::memcpy(e.bytes, &v.mantissa, 8);
  std::memcpy(e.bytes + 8, &v.signExp, 2);
  return e;
}

Float80 FromExt(const Ext& e) {
  Float80 v;
  std::memcpy(&v.mantissa, e.bytes, 8);
  std::memcpy(&v.signExp, e.bytes + 8, 2);
  return v;
}

uint16_t Flags(uint16_t status) { return static_cast<uint16_t>(status & 0x473F & ~0x0040); }

}  // namespace

// The prologue and epilogue of every operation: the host's control word saved, the guest's
// environment loaded; after the operation, its status word read (the caller's part), then
// the host's state restored.
#define ZAVIK_X87_ENTER "fnstcw %[saved]\n\tfldenv %[env]\n\t"
#define ZAVIK_X87_LEAVE "fninit\n\tfldcw %[saved]\n\t"

// ST(0) = a, ST(1) = b; `insn` leaves its result in ST(0) (with b under it) or, for the
// popping forms, alone.
#define ZAVIK_X87_BINARY(insn)                                                             \
  asm volatile(ZAVIK_X87_ENTER "fldt %[b]\n\tfldt %[a]\n\t" insn "\n\tfnstsw %[sw]\n\tfnclex\n\t" \
               "fstpt %[r]\n\t" ZAVIK_X87_LEAVE                                           \
               : [r] "=m"(r), [sw] "=m"(sw), [saved] "=m"(saved)                          \
               : [a] "m"(a), [b] "m"(b), [env] "m"(e)                                     \
               : "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)")

Outcome Compute(Binary op, Float80 st0, Float80 other, Env env) {
  const Ext a = ToExt(st0), b = ToExt(other);
  const Environment e = EnvironmentFor(env);
  Ext r{};
  uint16_t sw = 0, saved = 0;
  switch (op) {
    case Binary::Add: ZAVIK_X87_BINARY("fadd %%st(1), %%st"); break;
    case Binary::Sub: ZAVIK_X87_BINARY("fsub %%st(1), %%st"); break;
    case Binary::SubR: ZAVIK_X87_BINARY("fsubr %%st(1), %%st"); break;
    case Binary::Mul: ZAVIK_X87_BINARY("fmul %%st(1), %%st"); break;
    case Binary::Div: ZAVIK_X87_BINARY("fdiv %%st(1), %%st"); break;
    case Binary::DivR: ZAVIK_X87_BINARY("fdivr %%st(1), %%st"); break;
    case Binary::Prem: ZAVIK_X87_BINARY("fprem"); break;
    case Binary::Prem1: ZAVIK_X87_BINARY("fprem1"); break;
    case Binary::Scale: ZAVIK_X87_BINARY("fscale"); break;
    case Binary::Atan: ZAVIK_X87_BINARY("fpatan"); break;
    case Binary::Yl2x: ZAVIK_X87_BINARY("fyl2x"); break;
    case Binary::Yl2xp1: ZAVIK_X87_BINARY("fyl2xp1"); break;
  }
  return {FromExt(r), Flags(sw)};
}

// ST(0) = a, then `insn` with the memory operand.
#define ZAVIK_X87_MEMORY(insn, operand)                                                      \
  asm volatile(ZAVIK_X87_ENTER "fldt %[a]\n\t" insn " %[m]\n\tfnstsw %[sw]\n\tfnclex\n\t"    \
               "fstpt %[r]\n\t" ZAVIK_X87_LEAVE                                             \
               : [r] "=m"(r), [sw] "=m"(sw), [saved] "=m"(saved)                            \
               : [a] "m"(a), [m] "m"(operand), [env] "m"(e)                                 \
               : "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)")

// The four memory forms of an operation: "add" is FADD m32, FADD m64, FIADD m16, FIADD m32.
#define ZAVIK_X87_MEMORY_FORMS(stem)                                            \
  switch (x.format) {                                                           \
    case MemoryOperand::Single: ZAVIK_X87_MEMORY("f" stem "s", single); break;  \
    case MemoryOperand::Double: ZAVIK_X87_MEMORY("f" stem "l", x.bits); break;  \
    case MemoryOperand::Int16: ZAVIK_X87_MEMORY("fi" stem "s", word); break;    \
    case MemoryOperand::Int32: ZAVIK_X87_MEMORY("fi" stem "l", single); break;  \
  }

Outcome Compute(Binary op, Float80 st0, MemoryOperand x, Env env) {
  const Ext a = ToExt(st0);
  const Environment e = EnvironmentFor(env);
  const auto single = static_cast<uint32_t>(x.bits);
  const auto word = static_cast<uint16_t>(x.bits);
  Ext r{};
  uint16_t sw = 0, saved = 0;
  switch (op) {
    case Binary::Add: ZAVIK_X87_MEMORY_FORMS("add"); break;
    case Binary::Sub: ZAVIK_X87_MEMORY_FORMS("sub"); break;
    case Binary::SubR: ZAVIK_X87_MEMORY_FORMS("subr"); break;
    case Binary::Mul: ZAVIK_X87_MEMORY_FORMS("mul"); break;
    case Binary::Div: ZAVIK_X87_MEMORY_FORMS("div"); break;
    case Binary::DivR: ZAVIK_X87_MEMORY_FORMS("divr"); break;
    default: return {Indefinite, 0x0001};
  }
  return {FromExt(r), Flags(sw)};
}

uint16_t Compare(Float80 st0, MemoryOperand x, Env env) {
  const Ext a = ToExt(st0);
  const Environment e = EnvironmentFor(env);
  const auto single = static_cast<uint32_t>(x.bits);
  const auto word = static_cast<uint16_t>(x.bits);
  Ext r{};
  uint16_t sw = 0, saved = 0;
  ZAVIK_X87_MEMORY_FORMS("com");
  return Flags(sw);
}

#define ZAVIK_X87_UNARY(insn)                                                                \
  asm volatile(ZAVIK_X87_ENTER "fldt %[a]\n\t" insn "\n\tfnstsw %[sw]\n\tfnclex\n\t"         \
               "fstpt %[r]\n\t" ZAVIK_X87_LEAVE                                             \
               : [r] "=m"(r), [sw] "=m"(sw), [saved] "=m"(saved)                            \
               : [a] "m"(a), [env] "m"(e)                                                   \
               : "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)")

Outcome Compute(Unary op, Float80 x, Env env) {
  const Ext a = ToExt(x);
  const Environment e = EnvironmentFor(env);
  Ext r{};
  uint16_t sw = 0, saved = 0;
  switch (op) {
    case Unary::Sqrt: ZAVIK_X87_UNARY("fsqrt"); break;
    case Unary::Round: ZAVIK_X87_UNARY("frndint"); break;
    case Unary::Sin: ZAVIK_X87_UNARY("fsin"); break;
    case Unary::Cos: ZAVIK_X87_UNARY("fcos"); break;
    case Unary::Exp2m1: ZAVIK_X87_UNARY("f2xm1"); break;
  }
  return {FromExt(r), Flags(sw)};
}

// The pushed value is stored only when the instruction pushed one (TOP moved from 7 to 6).
#define ZAVIK_X87_SPLIT(insn)                                                                    \
  asm volatile(ZAVIK_X87_ENTER "fldt %[a]\n\t" insn "\n\tfnstsw %[sw]\n\tfnclex\n\t"             \
               "fnstsw %%ax\n\tandw $0x3800, %%ax\n\tcmpw $0x3000, %%ax\n\tjne 1f\n\t"          \
               "fstpt %[p]\n\t"                                                                 \
               "1:\n\tfstpt %[r]\n\t" ZAVIK_X87_LEAVE                                           \
               : [r] "=m"(r), [p] "=m"(p), [sw] "=m"(sw), [saved] "=m"(saved)                   \
               : [a] "m"(a), [env] "m"(e)                                                       \
               : "ax", "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)")

PairOutcome Compute(Split op, Float80 x, Env env) {
  const Ext a = ToExt(x);
  const Environment e = EnvironmentFor(env);
  Ext r{}, p{};
  uint16_t sw = 0, saved = 0;
  switch (op) {
    case Split::Extract: ZAVIK_X87_SPLIT("fxtract"); break;
    case Split::SinCos: ZAVIK_X87_SPLIT("fsincos"); break;
    case Split::Tan: ZAVIK_X87_SPLIT("fptan"); break;
  }
  const bool pushed = ((sw >> 11) & 7) == 6;
  return {FromExt(r), FromExt(p), Flags(sw), pushed};
}

#define ZAVIK_X87_CONSTANT(insn)                                                             \
  asm volatile(ZAVIK_X87_ENTER insn "\n\tfnstsw %[sw]\n\tfnclex\n\tfstpt %[r]\n\t" ZAVIK_X87_LEAVE \
               : [r] "=m"(r), [sw] "=m"(sw), [saved] "=m"(saved)                            \
               : [env] "m"(e)                                                               \
               : "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)")

Outcome Load(Constant c, Env env) {
  const Environment e = EnvironmentFor(env);
  Ext r{};
  uint16_t sw = 0, saved = 0;
  switch (c) {
    case Constant::One: ZAVIK_X87_CONSTANT("fld1"); break;
    case Constant::L2T: ZAVIK_X87_CONSTANT("fldl2t"); break;
    case Constant::L2E: ZAVIK_X87_CONSTANT("fldl2e"); break;
    case Constant::Pi: ZAVIK_X87_CONSTANT("fldpi"); break;
    case Constant::Lg2: ZAVIK_X87_CONSTANT("fldlg2"); break;
    case Constant::Ln2: ZAVIK_X87_CONSTANT("fldln2"); break;
    case Constant::Zero: ZAVIK_X87_CONSTANT("fldz"); break;
  }
  return {FromExt(r), Flags(sw)};
}

uint16_t Compare(Float80 a, Float80 b, Ordering ordering, Env env) {
  const Ext ea = ToExt(a), eb = ToExt(b);
  const Environment e = EnvironmentFor(env);
  uint16_t sw = 0, saved = 0;
  if (ordering == Ordering::Signaling) {
    asm volatile(ZAVIK_X87_ENTER "fldt %[b]\n\tfldt %[a]\n\tfcompp\n\tfnstsw %[sw]\n\tfnclex\n\t" ZAVIK_X87_LEAVE
                 : [sw] "=m"(sw), [saved] "=m"(saved)
                 : [a] "m"(ea), [b] "m"(eb), [env] "m"(e)
                 : "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
  } else {
    asm volatile(ZAVIK_X87_ENTER "fldt %[b]\n\tfldt %[a]\n\tfucompp\n\tfnstsw %[sw]\n\tfnclex\n\t" ZAVIK_X87_LEAVE
                 : [sw] "=m"(sw), [saved] "=m"(saved)
                 : [a] "m"(ea), [b] "m"(eb), [env] "m"(e)
                 : "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
  }
  return Flags(sw);
}

#define ZAVIK_X87_LOAD(insn)                                                                  \
  asm volatile(ZAVIK_X87_ENTER insn " %[m]\n\tfnstsw %[sw]\n\tfnclex\n\tfstpt %[r]\n\t" ZAVIK_X87_LEAVE \
               : [r] "=m"(r), [sw] "=m"(sw), [saved] "=m"(saved)                             \
               : [m] "m"(bits), [env] "m"(e)                                                 \
               : "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)")

Outcome LoadSingle(uint32_t bits, Env env) {
  const Environment e = EnvironmentFor(env);
  Ext r{};
  uint16_t sw = 0, saved = 0;
  ZAVIK_X87_LOAD("flds");
  return {FromExt(r), Flags(sw)};
}

Outcome LoadDouble(uint64_t bits, Env env) {
  const Environment e = EnvironmentFor(env);
  Ext r{};
  uint16_t sw = 0, saved = 0;
  ZAVIK_X87_LOAD("fldl");
  return {FromExt(r), Flags(sw)};
}

// The stores pop the value they store; the memory is zeroed first so that what the
// instruction did not write (an unmasked exception) reads back as zeros.
#define ZAVIK_X87_STORE(insn)                                                                 \
  asm volatile(ZAVIK_X87_ENTER "fldt %[a]\n\t" insn " %[m]\n\tfnstsw %[sw]\n\tfnclex\n\t" ZAVIK_X87_LEAVE \
               : [m] "+m"(out), [sw] "=m"(sw), [saved] "=m"(saved)                           \
               : [a] "m"(a), [env] "m"(e)                                                    \
               : "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)")

Stored StoreSingle(Float80 x, Env env) {
  const Ext a = ToExt(x);
  const Environment e = EnvironmentFor(env);
  uint32_t out = 0;
  uint16_t sw = 0, saved = 0;
  ZAVIK_X87_STORE("fstps");
  return {out, 0, Flags(sw)};
}

Stored StoreDouble(Float80 x, Env env) {
  const Ext a = ToExt(x);
  const Environment e = EnvironmentFor(env);
  uint64_t out = 0;
  uint16_t sw = 0, saved = 0;
  ZAVIK_X87_STORE("fstpl");
  return {out, 0, Flags(sw)};
}

Stored StoreInteger(Float80 x, int bytes, Env env) {
  const Ext a = ToExt(x);
  const Environment e = EnvironmentFor(env);
  uint16_t sw = 0, saved = 0;
  if (bytes == 2) {
    uint16_t out = 0;
    ZAVIK_X87_STORE("fistps");
    return {out, 0, Flags(sw)};
  }
  if (bytes == 4) {
    uint32_t out = 0;
    ZAVIK_X87_STORE("fistpl");
    return {out, 0, Flags(sw)};
  }
  uint64_t out = 0;
  ZAVIK_X87_STORE("fistpll");
  return {out, 0, Flags(sw)};
}

Stored StoreBcd(Float80 x, Env env) {
  const Ext a = ToExt(x);
  const Environment e = EnvironmentFor(env);
  Ext out{};
  uint16_t sw = 0, saved = 0;
  ZAVIK_X87_STORE("fbstp");
  const Float80 v = FromExt(out);
  return {v.mantissa, v.signExp, Flags(sw)};
}

}  // namespace zavik::fpu::host

#endif
