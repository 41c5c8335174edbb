// The arithmetic of the x87 unit: every operation that rounds, raises an exception flag or
// sets condition codes by its result. The stack, the tags and the operand fetch are the
// unit's (fpu.cpp); a kernel sees values only.
//
// Two kernels give the same bits: the host's own x87 (host_kernel.cpp, on x86 hosts) and
// portable C++ (soft_kernel.cpp, elsewhere: the web build). The build picks one (Active
// below); both are compiled where they can be, so that the tests hold one against the other.
#pragma once

#include <cstdint>

#include "core/fpu/float80.h"

namespace zavik::fpu {

// What an operation sees of the unit: the control word, and the condition codes as they
// stand before it (an operation that leaves some of them keeps those).
struct Env {
  uint16_t control = 0x037F;
  uint16_t conditions = 0;
};

// A result with the status bits the operation produced: the exception flags it raised
// (without ES and SF) and C0-C3 as they stand after it.
struct Outcome {
  Float80 value;
  uint16_t flags = 0;
};

// Two results: FXTRACT, FSINCOS and FPTAN replace ST(0) with `replaced` and push `pushed`.
// Without the push (FSINCOS and FPTAN out of range: C2), ST(0) stays.
struct PairOutcome {
  Float80 replaced, pushed;
  uint16_t flags = 0;
  bool pushes = true;
};

// A value stored to memory: the low bits of `bits` (or all 80 of the BCD/extended form).
struct Stored {
  uint64_t bits = 0;
  uint16_t high = 0;  // bits 64-79 of a packed BCD
  uint16_t flags = 0;
};

enum class Binary {
  Add, Sub, SubR, Mul, Div, DivR,  // ST(0) op other
  Prem, Prem1, Scale,             // ST(0) op ST(1), the result in ST(0)
  Atan, Yl2x, Yl2xp1,             // ST(1) op ST(0): the result replaces ST(1), then a pop
};
enum class Unary { Sqrt, Round, Sin, Cos, Exp2m1 };
enum class Split { Extract, SinCos, Tan };
enum class Constant { One, L2T, L2E, Pi, Lg2, Ln2, Zero };
// FCOM (an unordered result raises IE) or FUCOM (only signalling NaNs do).
enum class Ordering { Signaling, Quiet };

// The memory operand of the arithmetic and FCOM forms, as raw bits: the x87 takes it as it
// is (a NaN's payload, a denormal's flag are judged in its own format), so it is not
// converted beforehand.
struct MemoryOperand {
  enum Format { Single, Double, Int16, Int32 } format;
  uint64_t bits;
};

namespace host {
Outcome Compute(Binary op, const Float80& st0, const Float80& other, Env env);
// ST(0) op x for Add to DivR, and FCOM ST(0) with x (the value then unused).
Outcome Compute(Binary op, const Float80& st0, MemoryOperand x, Env env);
uint16_t Compare(const Float80& st0, MemoryOperand x, Env env);
Outcome Compute(Unary op, const Float80& x, Env env);
PairOutcome Compute(Split op, const Float80& x, Env env);
Outcome Load(Constant c, Env env);
// C0, C2, C3 of the comparison of a with b (and IE/DE).
uint16_t Compare(const Float80& a, const Float80& b, Ordering ordering, Env env);
Outcome LoadSingle(uint32_t bits, Env env);
Outcome LoadDouble(uint64_t bits, Env env);
Stored StoreSingle(const Float80& x, Env env);
Stored StoreDouble(const Float80& x, Env env);
Stored StoreInteger(const Float80& x, int bytes, Env env);  // 2, 4 or 8 bytes
Stored StoreBcd(const Float80& x, Env env);
}  // namespace host

namespace soft {
Outcome Compute(Binary op, const Float80& st0, const Float80& other, Env env);
// ST(0) op x for Add to DivR, and FCOM ST(0) with x (the value then unused).
Outcome Compute(Binary op, const Float80& st0, MemoryOperand x, Env env);
uint16_t Compare(const Float80& st0, MemoryOperand x, Env env);
Outcome Compute(Unary op, const Float80& x, Env env);
PairOutcome Compute(Split op, const Float80& x, Env env);
Outcome Load(Constant c, Env env);
uint16_t Compare(const Float80& a, const Float80& b, Ordering ordering, Env env);
Outcome LoadSingle(uint32_t bits, Env env);
Outcome LoadDouble(uint64_t bits, Env env);
Stored StoreSingle(const Float80& x, Env env);
Stored StoreDouble(const Float80& x, Env env);
Stored StoreInteger(const Float80& x, int bytes, Env env);
Stored StoreBcd(const Float80& x, Env env);
}  // namespace soft

// The host's x87 where there is one; ZAVIK_SOFT_FPU forces the portable kernel.
#if (defined(__i386__) || defined(__x86_64__)) && !defined(ZAVIK_SOFT_FPU)
#define ZAVIK_HOST_X87 1
namespace active = host;
#else
namespace active = soft;
#endif

}  // namespace zavik::fpu
