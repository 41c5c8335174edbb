// The kernel on the host's own x87: each operation runs as the same x87 instruction with
// the guest's control word and condition codes in force, and its status word read back
// (FNSTSW) before anything else can touch it.
//
// The host's x87 is left between operations as the ABI wants it: the stack empty and the
// host's own control word loaded. Its status word (which the ABI leaves to the caller)
// keeps what the guest's last operation left there: the condition codes, and exception
// flags that the guest holds as well and masks. So an operation needs no FLDENV (which
// costs as much as several operations) as long as nothing else touched the host's x87:
// under a control word that masks every exception it runs at once under the guest's
// control word (FLDCW) and its status word shows afterwards whether the host's status
// word stood as the guest's (Run); under one that unmasks an exception the host's status
// word is read first (RunChecked). Where it did not (host code ran in between, the unit
// changed the guest's condition codes itself: FXAM, FNINIT, FLDENV, the stack faults; or
// the operation raised a flag the guest did not hold yet), the operation runs again after
// FLDENV loads the guest's condition codes with every flag clear.
//
// Why the result stays the x87's own:
// - an exception flag the host already holds is one the guest holds too, masked: the
//   operation's reported flags join the guest's sticky ones, which do not change by it, and
//   a masked flag neither traps nor changes a result;
// - C1 is written by every one of these instructions whatever it held before (and the
//   comparisons write all four condition codes), so a different C1 (or, for a comparison,
//   any condition code) before the operation does not change what it leaves; a condition
//   code it keeps comes out as it went in. Where the x87 may leave condition codes
//   unwritten (an unmasked exception), an operation that ran with a different one runs
//   again after FLDENV;
// - an unmasked exception of the guest's sets ES on the host: FNCLEX drops it before the
//   next waiting instruction, and FNINIT then empties the host's stack whatever the
//   instruction left on it (no pop, no push); the host's control word is put back after,
//   and a flag that it unmasks is cleared, so that host code never traps on the guest's.
#include "core/fpu/kernel.h"

#include "core/hot.h"

#if defined(__i386__) || defined(__x86_64__)

#include <array>
#include <cstddef>

namespace zavik::fpu::host {

namespace {

// The status word's parts this kernel deals with.
constexpr uint16_t Exceptions = 0x003F;
constexpr uint16_t StackFault = 0x0040;
constexpr uint16_t Summary = 0x0080;  // ES
constexpr uint16_t Conditions = 0x4700;
constexpr uint16_t C1Only = 0x0200;
constexpr uint16_t TopBits = 0x3800;

// Float80 is laid out as the x87 stores an extended real (the significand, then sign and
// exponent), so FLDT and FSTPT take it where it is.
static_assert(offsetof(Float80, mantissa) == 0 && offsetof(Float80, signExp) == 8);

// The 28-byte environment FLDENV loads in 32-bit form: every register empty, no flag set.
struct alignas(16) Environment {
  uint32_t control, status, tags, ip, cs, dp, ds;
};
static_assert(sizeof(Environment) == 28 || sizeof(Environment) == 32);

// How an operation found and prepared the host's x87.
struct Session {
  uint16_t hostControl = 0;  // put back at the end
  uint16_t top = 0;          // TOP before the operation's first load
  bool differed = false;     // condition codes differed from the guest's (those the operation writes)
};

void LoadEnvironment(Env env) {
  const Environment e{env.control, static_cast<uint32_t>(env.conditions & Conditions), 0xFFFF, 0, 0, 0, 0};
  asm volatile("fldenv %0" : : "m"(e) : "memory");
}

// LoadEnvironment after an operation that put the host's control word back: a flag it
// raised that the host's control word unmasks is pending now, and FLDENV would trap on it.
void LoadEnvironmentAgain(Env env) {
  asm volatile("fnclex" : : : "memory");
  LoadEnvironment(env);
}

// Gets the host's x87 ready for an operation that writes the condition codes `written`.
Session Begin(Env env, uint16_t written) {
  Session s;
  uint16_t status = 0;
  asm volatile("fnstsw %%ax\n\tfnstcw %[control]" : "=a"(status), [control] "=m"(s.hostControl));
  const auto heldAndMasked = static_cast<uint16_t>(env.conditions & env.control & Exceptions);
  const auto differing = static_cast<uint16_t>((status ^ env.conditions) & Conditions);
  const bool clean = (status & (Exceptions | StackFault | Summary) & ~heldAndMasked) == 0;
  if (clean && (differing & ~written) == 0) {
    asm volatile("fldcw %0" : : "m"(env.control) : "memory");
    s.top = static_cast<uint16_t>((status & TopBits) >> 11);
    s.differed = differing != 0;
    return s;
  }
  LoadEnvironment(env);
  return s;
}

// After the operation: a flag the host's own control word leaves unmasked must not stay.
void End(const Session& s, uint16_t status) {
  if (status & Exceptions & ~s.hostControl) asm volatile("fnclex" : : : "memory");
}

// Runs `body` (the instruction between the loads and stores, returning its status word)
// after Begin, once more after FLDENV where an unmasked exception may have left condition
// codes unwritten that differed.
template <class Body>
uint16_t RunChecked(Env env, uint16_t written, Body body) {
  Session s = Begin(env, written);
  uint16_t status = body(s);
  if (s.differed && (status & Exceptions & ~env.control)) {
    LoadEnvironmentAgain(env);
    s = {s.hostControl, 0, false};
    status = body(s);
  }
  End(s, status);
  return status;
}

// Whether an operation's status word is the one it gives with the guest's status word
// before it: the condition codes it does not write are the guest's, and every flag it
// shows is one the guest holds.
bool Agrees(uint16_t status, Env env, uint16_t written) {
  const auto held = static_cast<uint16_t>(env.conditions & Exceptions);
  return ((status ^ env.conditions) & Conditions & ~written) == 0 &&
         (status & (Exceptions | StackFault | Summary) & ~held) == 0;
}

// Under a control word that masks every exception, nothing the host's status word holds
// can trap, so the operation runs at once under the guest's control word, and its status
// word tells afterwards whether the host's status word was the guest's where it matters
// (Agrees); where it was not, it runs again after FLDENV. That happens after host code or
// an instruction the unit carries out itself changed a condition code the operation keeps,
// and when the operation raises a flag the guest did not hold yet. Otherwise as RunChecked.
template <class Body>
uint16_t Run(Env env, uint16_t written, Body body) {
  if ((env.control & Exceptions) != Exceptions) return RunChecked(env, written, body);
  Session s;
  asm volatile("fnstcw %0\n\tfldcw %1" : "=m"(s.hostControl) : "m"(env.control) : "memory");
  uint16_t status = body(s);
  if (!Agrees(status, env, written)) [[unlikely]] {
    LoadEnvironmentAgain(env);
    status = body(s);
  }
  End(s, status);
  return status;
}

uint16_t Flags(uint16_t status) { return static_cast<uint16_t>(status & (Conditions | Exceptions)); }

}  // namespace

// The instruction `insn`, its status word into AX; then `stores` (the results, which pop),
// `pops` (what is left on the stack) and the host's control word back. After an unmasked
// exception: FNCLEX first, the results stored as far as the stack holds them, FNINIT.
#define ZAVIK_X87_FINISH(insn, stores, pops)                                        \
  insn "\n\tfnstsw %%ax\n\ttestb $0x80, %%al\n\tjnz 2f\n\t" stores pops "jmp 3f\n" \
       "2:\n\tfnclex\n\t" stores "fninit\n"                                        \
       "3:\n\tfldcw %[host]\n\t"

#define ZAVIK_X87_CLOBBERS "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)"

// ST(0) = a, ST(1) = b; `insn` leaves its result in ST(0) (with b under it) or, for the
// popping forms, alone.
#define ZAVIK_X87_BINARY(insn, pops)                                                   \
  asm volatile("fldt %[b]\n\tfldt %[a]\n\t" ZAVIK_X87_FINISH(insn, "fstpt %[r]\n\t", pops) \
               : [r] "=m"(r), "=&a"(sw)                                               \
               : [a] "m"(st0), [b] "m"(other), [host] "m"(s.hostControl)              \
               : ZAVIK_X87_CLOBBERS)
#define ZAVIK_X87_KEEPS "fstp %%st(0)\n\t"
#define ZAVIK_X87_POPPED ""

Outcome Compute(Binary op, const Float80& st0, const Float80& other, Env env) {
  Outcome out;
  Float80& r = out.value;  // FSTPT stores the result in place
  const uint16_t status = Run(env, C1Only, [&](const Session& s) ZAVIK_HOT_LAMBDA {
    uint16_t sw = 0;
    switch (op) {
      case Binary::Add: ZAVIK_X87_BINARY("fadd %%st(1), %%st", ZAVIK_X87_KEEPS); break;
      case Binary::Sub: ZAVIK_X87_BINARY("fsub %%st(1), %%st", ZAVIK_X87_KEEPS); break;
      case Binary::SubR: ZAVIK_X87_BINARY("fsubr %%st(1), %%st", ZAVIK_X87_KEEPS); break;
      case Binary::Mul: ZAVIK_X87_BINARY("fmul %%st(1), %%st", ZAVIK_X87_KEEPS); break;
      case Binary::Div: ZAVIK_X87_BINARY("fdiv %%st(1), %%st", ZAVIK_X87_KEEPS); break;
      case Binary::DivR: ZAVIK_X87_BINARY("fdivr %%st(1), %%st", ZAVIK_X87_KEEPS); break;
      case Binary::Prem: ZAVIK_X87_BINARY("fprem", ZAVIK_X87_KEEPS); break;
      case Binary::Prem1: ZAVIK_X87_BINARY("fprem1", ZAVIK_X87_KEEPS); break;
      case Binary::Scale: ZAVIK_X87_BINARY("fscale", ZAVIK_X87_KEEPS); break;
      case Binary::Atan: ZAVIK_X87_BINARY("fpatan", ZAVIK_X87_POPPED); break;
      case Binary::Yl2x: ZAVIK_X87_BINARY("fyl2x", ZAVIK_X87_POPPED); break;
      case Binary::Yl2xp1: ZAVIK_X87_BINARY("fyl2xp1", ZAVIK_X87_POPPED); break;
    }
    return sw;
  });
  out.flags = Flags(status);
  return out;
}

// ST(0) = a, then `insn` with the memory operand; `stores` takes what is left.
#define ZAVIK_X87_MEMORY(insn, operand, stores)                                            \
  asm volatile("fldt %[a]\n\t" ZAVIK_X87_FINISH(insn " %[m]", stores, "")                  \
               : [r] "=m"(r), "=&a"(sw)                                                   \
               : [a] "m"(st0), [m] "m"(operand), [host] "m"(s.hostControl)                \
               : ZAVIK_X87_CLOBBERS)

// The four memory forms of an operation: "add" is FADD m32, FADD m64, FIADD m16, FIADD m32.
#define ZAVIK_X87_MEMORY_FORMS(stem, stores)                                            \
  switch (x.format) {                                                                   \
    case MemoryOperand::Single: ZAVIK_X87_MEMORY("f" stem "s", single, stores); break;  \
    case MemoryOperand::Double: ZAVIK_X87_MEMORY("f" stem "l", x.bits, stores); break;  \
    case MemoryOperand::Int16: ZAVIK_X87_MEMORY("fi" stem "s", word, stores); break;    \
    case MemoryOperand::Int32: ZAVIK_X87_MEMORY("fi" stem "l", single, stores); break;  \
  }
#define ZAVIK_X87_RESULT "fstpt %[r]\n\t"

Outcome Compute(Binary op, const Float80& st0, MemoryOperand x, Env env) {
  if (op > Binary::DivR) return {Indefinite, 0x0001};
  const auto single = static_cast<uint32_t>(x.bits);
  const auto word = static_cast<uint16_t>(x.bits);
  Outcome out;
  Float80& r = out.value;  // FSTPT stores the result in place
  const uint16_t status = Run(env, C1Only, [&](const Session& s) ZAVIK_HOT_LAMBDA {
    uint16_t sw = 0;
    switch (op) {
      case Binary::Add: ZAVIK_X87_MEMORY_FORMS("add", ZAVIK_X87_RESULT); break;
      case Binary::Sub: ZAVIK_X87_MEMORY_FORMS("sub", ZAVIK_X87_RESULT); break;
      case Binary::SubR: ZAVIK_X87_MEMORY_FORMS("subr", ZAVIK_X87_RESULT); break;
      case Binary::Mul: ZAVIK_X87_MEMORY_FORMS("mul", ZAVIK_X87_RESULT); break;
      case Binary::Div: ZAVIK_X87_MEMORY_FORMS("div", ZAVIK_X87_RESULT); break;
      case Binary::DivR: ZAVIK_X87_MEMORY_FORMS("divr", ZAVIK_X87_RESULT); break;
      default: break;
    }
    return sw;
  });
  out.flags = Flags(status);
  return out;
}

uint16_t Compare(const Float80& st0, MemoryOperand x, Env env) {
  const auto single = static_cast<uint32_t>(x.bits);
  const auto word = static_cast<uint16_t>(x.bits);
  Float80 r;  // unused: the comparison leaves ST(0) as it was
  return Flags(Run(env, Conditions, [&](const Session& s) ZAVIK_HOT_LAMBDA {
    uint16_t sw = 0;
    ZAVIK_X87_MEMORY_FORMS("com", ZAVIK_X87_KEEPS);
    return sw;
  }));
}

#define ZAVIK_X87_UNARY(insn)                                                          \
  asm volatile("fldt %[a]\n\t" ZAVIK_X87_FINISH(insn, "fstpt %[r]\n\t", "")           \
               : [r] "=m"(r), "=&a"(sw)                                               \
               : [a] "m"(x), [host] "m"(s.hostControl)                                \
               : ZAVIK_X87_CLOBBERS)

Outcome Compute(Unary op, const Float80& x, Env env) {
  Outcome out;
  Float80& r = out.value;  // FSTPT stores the result in place
  const uint16_t status = Run(env, C1Only, [&](const Session& s) ZAVIK_HOT_LAMBDA {
    uint16_t sw = 0;
    switch (op) {
      case Unary::Sqrt: ZAVIK_X87_UNARY("fsqrt"); break;
      case Unary::Round: ZAVIK_X87_UNARY("frndint"); break;
      case Unary::Sin: ZAVIK_X87_UNARY("fsin"); break;
      case Unary::Cos: ZAVIK_X87_UNARY("fcos"); break;
      case Unary::Exp2m1: ZAVIK_X87_UNARY("f2xm1"); break;
    }
    return sw;
  });
  out.flags = Flags(status);
  return out;
}

// The pushed value is stored only when the instruction pushed one (TOP two below where it
// started: the load and the push).
#define ZAVIK_X87_SPLIT(insn)                                                                         \
  asm volatile("fldt %[a]\n\t"                                                                        \
               ZAVIK_X87_FINISH(insn, "movw %%ax, %w[t]\n\tandw $0x3800, %w[t]\n\tcmpw %w[t], %w[pushed]\n\t" \
                                      "jne 1f\n\tfstpt %[p]\n1:\n\tfstpt %[r]\n\t", "")              \
               : [r] "=m"(r), [p] "=m"(p), "=&a"(sw), [t] "=&r"(scratch)                             \
               : [a] "m"(x), [pushed] "r"(pushedTop), [host] "m"(s.hostControl)                      \
               : ZAVIK_X87_CLOBBERS)

PairOutcome Compute(Split op, const Float80& x, Env env) {
  Float80 r, p;
  bool pushed = false;
  const uint16_t status = RunChecked(env, C1Only, [&](const Session& s) ZAVIK_HOT_LAMBDA {
    uint16_t sw = 0, scratch = 0;
    const auto pushedTop = static_cast<uint16_t>(((s.top - 2) & 7) << 11);
    switch (op) {
      case Split::Extract: ZAVIK_X87_SPLIT("fxtract"); break;
      case Split::SinCos: ZAVIK_X87_SPLIT("fsincos"); break;
      case Split::Tan: ZAVIK_X87_SPLIT("fptan"); break;
    }
    pushed = (sw & TopBits) == pushedTop;
    return sw;
  });
  return {r, p, Flags(status), pushed};
}

#define ZAVIK_X87_CONSTANT(insn)                                                   \
  asm volatile(ZAVIK_X87_FINISH(insn, "fstpt %[r]\n\t", "")                        \
               : [r] "=m"(r), "=&a"(sw)                                           \
               : [host] "m"(s.hostControl)                                        \
               : ZAVIK_X87_CLOBBERS)

namespace {

Outcome LoadOnHost(Constant c, Env env) {
  Outcome out;
  Float80& r = out.value;  // FSTPT stores the result in place
  const uint16_t status = Run(env, C1Only, [&](const Session& s) ZAVIK_HOT_LAMBDA {
    uint16_t sw = 0;
    switch (c) {
      case Constant::One: ZAVIK_X87_CONSTANT("fld1"); break;
      case Constant::L2T: ZAVIK_X87_CONSTANT("fldl2t"); break;
      case Constant::L2E: ZAVIK_X87_CONSTANT("fldl2e"); break;
      case Constant::Pi: ZAVIK_X87_CONSTANT("fldpi"); break;
      case Constant::Lg2: ZAVIK_X87_CONSTANT("fldlg2"); break;
      case Constant::Ln2: ZAVIK_X87_CONSTANT("fldln2"); break;
      case Constant::Zero: ZAVIK_X87_CONSTANT("fldz"); break;
    }
    return sw;
  });
  out.flags = Flags(status);
  return out;
}

// A constant's value and C1 under each setting of the precision and rounding controls,
// taken from the host once: where the instruction raised nothing and kept C0, C2 and C3,
// Load gives them without running it again.
struct ConstantLoad {
  Outcome outcome;
  bool usable = false;
};
constexpr int Constants = 7;
constexpr int Settings = 16;  // PC and RC: bits 8-11 of the control word
using ConstantTable = std::array<std::array<ConstantLoad, Settings>, Constants>;

ConstantTable LoadConstants() {
  ConstantTable table{};
  for (int c = 0; c < Constants; ++c) {
    for (int k = 0; k < Settings; ++k) {
      const auto control = static_cast<uint16_t>(0x007F | (k << 8));
      const Outcome clear = LoadOnHost(static_cast<Constant>(c), {control, 0});
      const Outcome set = LoadOnHost(static_cast<Constant>(c), {control, static_cast<uint16_t>(Conditions & ~C1Only)});
      const bool kept = (set.flags ^ clear.flags) == (Conditions & ~C1Only);
      table[c][k] = {clear, kept && clear.value == set.value && (clear.flags & (Exceptions | (Conditions & ~C1Only))) == 0};
    }
  }
  return table;
}

}  // namespace

Outcome Load(Constant c, Env env) {
  static const ConstantTable table = LoadConstants();
  const ConstantLoad& known = table[static_cast<int>(c)][(env.control >> 8) & (Settings - 1)];
  if (!known.usable) return LoadOnHost(c, env);
  return {known.outcome.value,
          static_cast<uint16_t>(known.outcome.flags | (env.conditions & Conditions & ~C1Only))};
}

#define ZAVIK_X87_COMPARE(insn)                                                     \
  asm volatile("fldt %[b]\n\tfldt %[a]\n\t" ZAVIK_X87_FINISH(insn, "", "")          \
               : "=&a"(sw)                                                         \
               : [a] "m"(a), [b] "m"(b), [host] "m"(s.hostControl)                 \
               : ZAVIK_X87_CLOBBERS)

uint16_t Compare(const Float80& a, const Float80& b, Ordering ordering, Env env) {
  return Flags(Run(env, Conditions, [&](const Session& s) ZAVIK_HOT_LAMBDA {
    uint16_t sw = 0;
    if (ordering == Ordering::Signaling) {
      ZAVIK_X87_COMPARE("fcompp");
    } else {
      ZAVIK_X87_COMPARE("fucompp");
    }
    return sw;
  }));
}

#define ZAVIK_X87_LOAD(insn)                                                        \
  asm volatile(ZAVIK_X87_FINISH(insn " %[m]", "fstpt %[r]\n\t", "")                 \
               : [r] "=m"(r), "=&a"(sw)                                            \
               : [m] "m"(bits), [host] "m"(s.hostControl)                          \
               : ZAVIK_X87_CLOBBERS)

Outcome LoadSingle(uint32_t bits, Env env) {
  Outcome out;
  Float80& r = out.value;  // FSTPT stores the result in place
  const uint16_t status = Run(env, C1Only, [&](const Session& s) ZAVIK_HOT_LAMBDA {
    uint16_t sw = 0;
    ZAVIK_X87_LOAD("flds");
    return sw;
  });
  out.flags = Flags(status);
  return out;
}

Outcome LoadDouble(uint64_t bits, Env env) {
  Outcome out;
  Float80& r = out.value;  // FSTPT stores the result in place
  const uint16_t status = Run(env, C1Only, [&](const Session& s) ZAVIK_HOT_LAMBDA {
    uint16_t sw = 0;
    ZAVIK_X87_LOAD("fldl");
    return sw;
  });
  out.flags = Flags(status);
  return out;
}

// The stores pop the value they store; the memory is zeroed first so that what the
// instruction did not write (an unmasked exception) reads back as zeros.
#define ZAVIK_X87_STORE(insn)                                                       \
  asm volatile("fldt %[a]\n\t" ZAVIK_X87_FINISH(insn " %[m]", "", "")               \
               : [m] "+m"(out), "=&a"(sw)                                          \
               : [a] "m"(x), [host] "m"(s.hostControl)                             \
               : ZAVIK_X87_CLOBBERS)

template <class T, class Body>
Stored StoreWith(Env env, Body body) {
  T out{};
  const uint16_t status = Run(env, C1Only, [&](const Session& s) ZAVIK_HOT_LAMBDA {
    out = T{};
    return body(s, out);
  });
  return {static_cast<uint64_t>(out), 0, Flags(status)};
}

Stored StoreSingle(const Float80& x, Env env) {
  return StoreWith<uint32_t>(env, [&](const Session& s, uint32_t& out) {
    uint16_t sw = 0;
    ZAVIK_X87_STORE("fstps");
    return sw;
  });
}

Stored StoreDouble(const Float80& x, Env env) {
  return StoreWith<uint64_t>(env, [&](const Session& s, uint64_t& out) {
    uint16_t sw = 0;
    ZAVIK_X87_STORE("fstpl");
    return sw;
  });
}

Stored StoreInteger(const Float80& x, int bytes, Env env) {
  if (bytes == 2) {
    return StoreWith<uint16_t>(env, [&](const Session& s, uint16_t& out) {
      uint16_t sw = 0;
      ZAVIK_X87_STORE("fistps");
      return sw;
    });
  }
  if (bytes == 4) {
    return StoreWith<uint32_t>(env, [&](const Session& s, uint32_t& out) {
      uint16_t sw = 0;
      ZAVIK_X87_STORE("fistpl");
      return sw;
    });
  }
  return StoreWith<uint64_t>(env, [&](const Session& s, uint64_t& out) {
    uint16_t sw = 0;
    ZAVIK_X87_STORE("fistpll");
    return sw;
  });
}

Stored StoreBcd(const Float80& x, Env env) {
  Float80 out;
  const uint16_t status = Run(env, C1Only, [&](const Session& s) ZAVIK_HOT_LAMBDA {
    out = Float80{};
    uint16_t sw = 0;
    ZAVIK_X87_STORE("fbstp");
    return sw;
  });
  return {out.mantissa, out.signExp, Flags(status)};
}

}  // namespace zavik::fpu::host

#endif
