// The portable x87 kernel against the host's own x87: every basic operation (add,
// subtract, multiply, divide in both orders and from memory, square root, FRNDINT, the
// loads and stores of every format, the comparisons) over a table of operands under every
// precision and rounding control must give the same bits and the same status bits.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "console/format.h"
#include "core/fpu/kernel.h"

#if defined(ZAVIK_HOST_X87)

namespace zavik::fpu {
namespace {

// Feeds identical inputs to host::, which uses the processor's x87, and soft::, the portable code,
// and compares what they return. No expected values are stored: the host's answer is the
// reference. The tests cross these operand tables with the control words from Environments, and
// pass both results to CheckOutcome or CheckStored, which record them in a Tally. A test fails
// only when Tally::Expect is called after its loops. Entries here are mantissa first, then sign
// and exponent, so {0x8000000000000000, 0x3FFF} is 1.0; zeros, denormals, infinities, NaNs and
// encodings without the integer bit are included.
constexpr Float80 Operands[] = {
    {0, 0x0000}, {0, 0x8000}, {0x8000000000000000ull, 0x3FFF}, {0xC000000000000000ull, 0xBFFF},
    {0xC000000000000000ull, 0x4000}, {0xAAAAAAAAAAAAAAABull, 0x3FFD}, {0xC90FDAA22168C235ull, 0x4000},
    {0x8000000000000000ull, 0x0001}, {0x0000000000000001ull, 0x0000}, {0x7FFFFFFFFFFFFFFFull, 0x8000},
    {0xFFFFFFFFFFFFFFFFull, 0x7FFE}, {0xFFFFFFFFFFFFFFFFull, 0xFFFE}, {0x8000000000000000ull, 0x7FFF},
    {0x8000000000000000ull, 0xFFFF}, {0xC000000000000001ull, 0x7FFF}, {0x8000000000000001ull, 0x7FFF},
    {0xE000000000000000ull, 0xFFFF}, {0xA000000000000000ull, 0x7FFF}, {0x8000008000000000ull, 0x3FFF},
    {0x8000000000000400ull, 0x3FFF}, {0x8000000000000003ull, 0x3FFF}, {0xFFFFFFFFFFFFFFFFull, 0x3FFF},
    {0x8000000000000000ull, 0x403E}, {0xA000000000000000ull, 0xC000}, {0x9502F90000000000ull, 0x4020},
    {0xFFFF800000000000ull, 0x400E}, {0x8000000000000000ull, 0x7E7F}, {0x8000000000000000ull, 0x017F},
    {0xFFFFFF8000000000ull, 0x407E}, {0x8000000000000000ull, 0x3F81}, {0x4000000000000000ull, 0x4000},
    {0xFFFFFF7FFFFFFFFFull, 0x407E}, {0x8000000000000000ull, 0x3C01}, {0xC000000000000000ull, 0x3BFF},
    {0x8000000000000001ull, 0x0001}, {0xFFFFFFFFFFFFFFFFull, 0x0000}, {0x8000000000000000ull, 0x3F6A},
    {0xB504F333F9DE6484ull, 0x3FFF}, {0x8000000000000000ull, 0x400D}, {0xFFFF000000000000ull, 0x401E},
};

// Both zeros, 1.0, the smallest and largest denormals, the largest finite value, both infinities,
// a quiet and a signaling NaN, and a rounded 1/3. The elements are 64 bits wide so that the three
// memory tables fit the same span type.
constexpr uint64_t SingleBits[] = {0, 0x80000000, 0x3F800000, 0x00000001, 0x807FFFFF, 0x7F7FFFFF,
                                   0x7F800000, 0x7FC00001, 0x7F800001, 0x3EAAAAAB, 0xFF800000};
constexpr uint64_t DoubleBits[] = {0, 0x8000000000000000ull, 0x3FF0000000000000ull, 0x0000000000000001ull,
                                   0x800FFFFFFFFFFFFFull, 0x7FEFFFFFFFFFFFFFull, 0x7FF0000000000000ull,
                                   0x7FF8000000000001ull, 0x7FF0000000000001ull, 0x3FD5555555555555ull};
// Holds the signed limits of both widths, 0x7FFF and 0x8000 as well as 0x7FFFFFFF and 0x80000000.
// The Int16 and Int32 runs share the list, so the 16-bit format is also given wider patterns.
constexpr uint64_t IntegerBits[] = {0, 1, 0xFFFF, 0x7FFF, 0x8000, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 12345};

// Yields twelve environments, three precisions times four rounding modes, with all exceptions
// masked so that the host does not trap.
std::vector<Env> Environments() {
  std::vector<Env> envs;
  // Precision control 1 is a reserved encoding and is left out; 0, 2 and 3 mean single, double and
  // extended. For pc 2 and rc 1 the word is 0x007F | 0x0200 | 0x0400 = 0x067F, double precision
  // rounding down.
  for (int pc : {0, 2, 3})
    for (int rc = 0; rc < 4; ++rc) envs.push_back({static_cast<uint16_t>(0x007F | (pc << 8) | (rc << 10)), 0x4500});  // C3, C2, C0 set
  return envs;
}

std::string Text(const Float80& v) { return Hex(v.signExp, 4) + ":" + Hex(static_cast<uint32_t>(v.mantissa >> 32), 8) + Hex(static_cast<uint32_t>(v.mantissa), 8); }

// The second operand arrives as text, so one label format serves registers, memory operands,
// integer widths and operations that have none.
std::string Case(const char* op, const Env& env, const Float80& a, const std::string& b) {
  return std::string(op) + " cw " + Hex(env.control, 4) + " " + Text(a) + " " + b;
}

// Collects disagreements and reports the first few of them.
struct Tally {
  int cases = 0, failures = 0;
  std::string reports;
  // Counts the case and returns early on agreement. The description is built by the caller before
  // the call, so it costs time for agreeing cases too.
  void Check(bool same, const std::string& what) {
    ++cases;
    if (same) return;
    // The counter goes up before the test, so failures 1 to 12 are written out and later ones only
    // counted.
    if (++failures <= 12) reports += "\n  " + what;
  }
  // Nothing reaches the test framework before this call; a Tally that is filled but never asked
  // would let disagreements pass unnoticed.
  void Expect() const { EXPECT_EQ(failures, 0) << failures << " of " << cases << " disagree:" << reports; }
};

// Value and status bits must both agree, so a correct result with a differing exception flag still
// counts as a failure.
void CheckOutcome(Tally& t, const std::string& what, const Outcome& host, const Outcome& soft) {
  t.Check(host.value == soft.value && host.flags == soft.flags,
          what + ": host " + Text(host.value) + " sw " + Hex(host.flags, 4) + ", soft " + Text(soft.value) + " sw " + Hex(soft.flags, 4));
}

// The high part is compared along with the 64 low bits because a packed BCD store is 80 bits wide.
void CheckStored(Tally& t, const std::string& what, const Stored& host, const Stored& soft) {
  t.Check(host.bits == soft.bits && host.high == soft.high && host.flags == soft.flags,
          what + ": host " + Hex(host.high, 4) + ":" + Hex(static_cast<uint32_t>(host.bits >> 32), 8) + Hex(static_cast<uint32_t>(host.bits), 8) +
              " sw " + Hex(host.flags, 4) + ", soft " + Hex(soft.high, 4) + ":" + Hex(static_cast<uint32_t>(soft.bits >> 32), 8) +
              Hex(static_cast<uint32_t>(soft.bits), 8) + " sw " + Hex(soft.flags, 4));
}

struct NamedBinary {
  const char* name;
  Binary op;
};
// Subtraction and division appear in both orders, since a memory operand can only be the second
// argument and swapping the loops' operands would not reach the reversed forms there.
constexpr NamedBinary Arithmetic[] = {{"add", Binary::Add}, {"sub", Binary::Sub}, {"subr", Binary::SubR},
                                      {"mul", Binary::Mul}, {"div", Binary::Div}, {"divr", Binary::DivR}};

TEST(FpuKernel, ArithmeticOnRegistersMatchesTheHostsX87) {
  for (const NamedBinary& op : Arithmetic) {
    // A fresh Tally for each operation gives each its own twelve reports, so one broken operation
    // cannot crowd out the rest. The 40 operands make 12 * 40 * 40 = 19200 cases apiece.
    Tally t;
    for (const Env& env : Environments())
      for (const Float80& a : Operands)
        for (const Float80& b : Operands)
          CheckOutcome(t, Case(op.name, env, a, Text(b)), host::Compute(op.op, a, b, env), soft::Compute(op.op, a, b, env));
    SCOPED_TRACE(op.name);
    t.Expect();
  }
}

TEST(FpuKernel, ArithmeticWithMemoryOperandsMatchesTheHostsX87) {
  struct Format {
    MemoryOperand::Format format;
    // A span lets tables of different lengths sit in one array of formats.
    std::span<const uint64_t> bits;
  };
  const Format formats[] = {{MemoryOperand::Single, SingleBits}, {MemoryOperand::Double, DoubleBits},
                            {MemoryOperand::Int16, IntegerBits}, {MemoryOperand::Int32, IntegerBits}};
  Tally t;
  for (const NamedBinary& op : Arithmetic)
    for (const Format& f : formats)
      for (const Env& env : Environments())
        for (const Float80& a : Operands)
          for (uint64_t bits : f.bits) {
            const MemoryOperand x{f.format, bits};
            const std::string what = Case(op.name, env, a, "m" + std::to_string(static_cast<int>(f.format)) + " " + Hex(static_cast<uint32_t>(bits >> 32), 8) + Hex(static_cast<uint32_t>(bits), 8));
            CheckOutcome(t, what, host::Compute(op.op, a, x, env), soft::Compute(op.op, a, x, env));
            // A comparison does not depend on the arithmetic operation, so it is checked only
            // during the Add pass instead of six times over.
            if (op.op == Binary::Add)
              t.Check(host::Compare(a, x, env) == soft::Compare(a, x, env),
                      "fcom " + what + ": host " + Hex(host::Compare(a, x, env), 4) + ", soft " + Hex(soft::Compare(a, x, env), 4));
          }
  t.Expect();
}

TEST(FpuKernel, SquareRootAndRoundingMatchTheHostsX87) {
  Tally t;
  for (const Env& env : Environments())
    for (const Float80& a : Operands) {
      CheckOutcome(t, Case("fsqrt", env, a, ""), host::Compute(Unary::Sqrt, a, env), soft::Compute(Unary::Sqrt, a, env));
      CheckOutcome(t, Case("frndint", env, a, ""), host::Compute(Unary::Round, a, env), soft::Compute(Unary::Round, a, env));
    }
  t.Expect();
}

TEST(FpuKernel, ComparisonsMatchTheHostsX87) {
  Tally t;
  for (Ordering o : {Ordering::Signaling, Ordering::Quiet})
    for (const Float80& a : Operands)
      for (const Float80& b : Operands) {
        // One environment is enough here, as a comparison returns status bits and no rounded
        // value.
        const Env env{0x037F, 0};
        // Both orderings are needed because they treat quiet NaNs differently: FCOM raises the
        // invalid flag for them, FUCOM does not.
        const uint16_t h = host::Compare(a, b, o, env), s = soft::Compare(a, b, o, env);
        t.Check(h == s, Case(o == Ordering::Quiet ? "fucom" : "fcom", env, a, Text(b)) + ": host " + Hex(h, 4) + ", soft " + Hex(s, 4));
      }
  t.Expect();
}

TEST(FpuKernel, LoadsAndStoresMatchTheHostsX87) {
  Tally t;
  for (const Env& env : Environments()) {
    for (uint64_t bits : SingleBits)
      CheckOutcome(t, "fld m32 " + Hex(static_cast<uint32_t>(bits), 8), host::LoadSingle(static_cast<uint32_t>(bits), env),
                   soft::LoadSingle(static_cast<uint32_t>(bits), env));
    for (uint64_t bits : DoubleBits)
      CheckOutcome(t, "fld m64 " + Hex(static_cast<uint32_t>(bits >> 32), 8), host::LoadDouble(bits, env), soft::LoadDouble(bits, env));
    for (const Float80& a : Operands) {
      CheckStored(t, Case("fst m32", env, a, ""), host::StoreSingle(a, env), soft::StoreSingle(a, env));
      CheckStored(t, Case("fst m64", env, a, ""), host::StoreDouble(a, env), soft::StoreDouble(a, env));
      // The widths are in bytes. The operand with exponent 0x401E is 0xFFFF0000, too large for 2
      // or 4 signed bytes but not for 8, and the one with 0x403E is 2^63, one more than 8 bytes
      // can hold.
      for (int bytes : {2, 4, 8})
        CheckStored(t, Case("fist", env, a, std::to_string(bytes)), host::StoreInteger(a, bytes, env), soft::StoreInteger(a, bytes, env));
      CheckStored(t, Case("fbstp", env, a, ""), host::StoreBcd(a, env), soft::StoreBcd(a, env));
    }
    // Covers the seven x87 load-constant instructions by casting 0 to 6, so it relies on the
    // enumerators having those values. They run under each environment because rounding control
    // can change the last bit of constants such as pi.
    for (int c = 0; c < 7; ++c)
      CheckOutcome(t, "constant " + std::to_string(c) + " cw " + Hex(env.control, 4), host::Load(static_cast<Constant>(c), env),
                   soft::Load(static_cast<Constant>(c), env));
  }
  t.Expect();
}

}  // namespace
}  // namespace zavik::fpu

#endif
