// The flag-computing operations with the player's own flag rules.
#include <random>
#include <vector>

#include "core/alu.h"
#include "core/host_flags.h"
#include "fixture.h"

namespace zavik::test {
namespace {

// PF and AF are left out; tests that care about them add them to the mask.
constexpr uint32_t Flags4 = CF | ZF | SF | OF;

// The four flags the log shows, as a value to compare.
uint32_t F(bool cf, bool zf, bool sf, bool of) {
  return (cf ? CF : 0) | (zf ? ZF : 0) | (sf ? SF : 0) | (of ? OF : 0);
}

// The tests call the Alu functions directly, so the single NOP only gives the machine some code to
// hold. Rows of one test share this machine, which is why the loops set flags and registers again
// for each row.
class AluTest : public ::testing::Test {
 protected:
  Machine1 t{Code({0x90})};
  Machine& m() { return t.cpu(); }
};

TEST_F(AluTest, AddUsesThe32BitResultAndTheFirstOperandsSign) {
  struct Row { uint32_t d, s, sum, flags; };
  // CF is the unsigned carry out of 32 bits. OF looks only at the first operand and the result:
  // 0xFFFFFFFF + 1 goes from negative to 0 and sets OF, though a signed -1 + 1 does not overflow.
  const Row rows[] = {
      {0x7FFFFFFF, 1, 0x80000000, F(0, 0, 1, 1)},
      {0xFFFFFFFF, 1, 0, F(1, 1, 0, 1)},
      {0xFF, 0x01, 0x100, F(0, 0, 0, 0)},  // a byte ADD: flags of the 32-bit value
      {5, 0xFFFFFFFD, 2, F(1, 0, 0, 0)},
      {0x80000000, 0x80000000, 0, F(1, 1, 0, 1)},
      {1, 0x80000000, 0x80000001, F(0, 0, 1, 1)},  // OF: the result's sign differs from d's
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.d);
    m().EFLAGS = InitialEflags | PF | AF;
    // AluAdd stores the sum through its first operand, so the row's value is copied first.
    uint32_t d = r.d;
    AluAdd(m(), d, r.s);
    EXPECT_EQ(d, r.sum);
    // PF and AF were set beforehand and no row expects them, so this also checks that the addition
    // clears them.
    EXPECT_EQ(m().EFLAGS & (Flags4 | PF | AF), r.flags);
    EXPECT_EQ(m().EFLAGS & ~SixFlags, InitialEflags);
  }
}

TEST_F(AluTest, OrSetsOnlyZeroOrSign) {
  uint32_t d = 0x80000000;
  m().EFLAGS = InitialEflags | CF | OF;
  AluOr(m(), d, 0);
  EXPECT_EQ(m().EFLAGS & Flags4, F(0, 0, 1, 0));
  // The flags are not reset here: the SF left by the first OR has to be cleared by the second.
  d = 0;
  AluOr(m(), d, 0);
  EXPECT_EQ(m().EFLAGS & Flags4, F(0, 1, 0, 0));
}

TEST_F(AluTest, SubByteAndWideRules) {
  struct Row { uint32_t a, b; int size; uint32_t result, flags; };
  // Size 0 subtracts the low bytes and sign-extends the difference, while CF compares the operands
  // uncut. So 0x100 - 0x01 works out 0x00 - 0x01 = 0xFFFFFFFF without CF, and 0x01 - 0x100 gives
  // 0x01 with CF.
  const Row rows[] = {
      {5, 6, 1, 0xFFFFFFFF, F(1, 0, 1, 0)},
      {0x80000000, 1, 1, 0x7FFFFFFF, F(0, 0, 0, 1)},
      {0x05, 0x06, 0, 0xFFFFFFFF, F(1, 0, 1, 0)},
      {0x80, 0x01, 0, 0x7F, F(0, 0, 0, 1)},
      {7, 7, 2, 0, F(0, 1, 0, 0)},
      {0x100, 0x01, 0, 0xFFFFFFFF, F(0, 0, 1, 0)},  // CF and ZF compare whole values
      {0x01, 0x100, 0, 0x01, F(1, 0, 0, 0)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.a) + " - " + std::to_string(r.b));
    m().EFLAGS = InitialEflags | PF | AF;
    EXPECT_EQ(AluSub(t.cpu(), r.a, r.b, r.size), r.result);
    EXPECT_EQ(m().EFLAGS & (Flags4 | PF | AF), r.flags);
  }
}

TEST_F(AluTest, DecSetsSignOnlyForZeroAndKeepsCarry) {
  struct Row { uint32_t v; int wide; bool prefix; uint32_t result, flags; };
  // SF depends on the value before the decrement, not on the result. 0x10000 with the prefix has a
  // low word of 0 and still leaves SF clear, so it does not count as zero.
  const Row rows[] = {
      {5, 1, false, 4, F(0, 0, 0, 0)},
      {0x80000000, 1, false, 0x7FFFFFFF, F(0, 0, 0, 1)},
      {0, 1, false, 0xFFFFFFFF, F(0, 0, 1, 1)},
      {1, 0, false, 0, F(0, 1, 0, 0)},
      {0x80, 0, false, 0x7F, F(0, 0, 0, 1)},
      {0x10000, 1, true, 0xFFFF, F(0, 0, 0, 1)},
      {0xFFFFFFFF, 1, false, 0xFFFFFFFE, F(0, 0, 0, 0)},  // negative, yet SF stays clear
  };
  // DEC must leave CF alone, so every row runs with it clear and with it set.
  for (const uint32_t carry : {0u, CF}) {
    for (const Row& r : rows) {
      SCOPED_TRACE(r.v);
      m().OpSizePrefix = r.prefix ? 0x66 : 0;
      m().EFLAGS = InitialEflags | carry;
      EXPECT_EQ(AluDec(m(), r.v, r.wide), r.result);
      EXPECT_EQ(m().EFLAGS & Flags4, r.flags | carry);
    }
  }
}

TEST_F(AluTest, MulGivesTheExactProduct) {
  struct Row { uint32_t eax, mult; int wide; uint32_t eaxOut, edxOut, flags; };
  // The byte form multiplies AL alone and stores into AX: 0x10 * 0x10 = 0x0100 under an untouched
  // 0x1234. ZF stands for the whole product, so 2^32 leaves it clear although EAX becomes 0. The
  // 2^64 - 2^33 + 1 row would lose its last 1 if the product went through a double.
  const Row rows[] = {
      {0x12340010, 0x10, 0, 0x12340100, 0, F(1, 0, 0, 1)},
      {0x10000, 0x10000, 1, 0, 1, F(1, 0, 0, 1)},
      {0xFFFFFFFF, 0xFFFFFFFF, 1, 1, 0xFFFFFFFE, F(1, 0, 0, 1)},  // 2^64 - 2^33 + 1, exact
      {0x87654321, 0x12345679, 1, 0xF81DD099u, 0x09A0CD05, F(1, 0, 0, 1)},
      {0, 0x1234, 1, 0, 0, F(0, 1, 0, 0)},
      {7, 3, 1, 21, 0, F(0, 0, 0, 0)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.eax);
    t.SetReg(EAX, r.eax);
    t.SetReg(EDX, 0x5555);
    m().EFLAGS = InitialEflags | SF;
    AluMul(t.cpu(), r.mult, r.wide);
    EXPECT_EQ(t.Reg(EAX), r.eaxOut);
    // A byte row's edxOut is only a filler, as that form has no result in EDX.
    if (r.wide) {
      EXPECT_EQ(t.Reg(EDX), r.edxOut);
    }
    EXPECT_EQ(m().EFLAGS & Flags4, r.flags);
    EXPECT_FALSE(t.p().Ended());
  }
}

TEST_F(AluTest, DivDividesTheWhole64BitDividend) {
  struct Row { uint32_t edx, eax, div; uint32_t eaxOut, edxOut; };
  // The quotient fits only while EDX is below the divisor. The fifth row is the largest dividend
  // that 0xFFFFFFFF allows: quotient 0xFFFFFFFF, remainder 0xFFFFFFFE.
  const Row rows[] = {
      {0, 100, 7, 14, 2},
      {1, 0, 2, 0x80000000, 0},
      {0, 0xFFFFFFFE, 2, 0x7FFFFFFF, 0},
      {0x40000000, 0, 0xFFFFFFFF, 0x40000000, 0x40000000},  // bit 30 of EDX counts
      {0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE},
      {0x12345678, 0x9ABCDEF0, 0x87654321, 0x226B9022, 0x38BC648E},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.eax);
    t.SetReg(EDX, r.edx);
    t.SetReg(EAX, r.eax);
    m().EFLAGS = InitialEflags | CF | OF;
    AluDiv(t.cpu(), r.div, 1);
    EXPECT_EQ(t.Reg(EAX), r.eaxOut);
    EXPECT_EQ(t.Reg(EDX), r.edxOut);
    EXPECT_EQ(m().EFLAGS, InitialEflags | CF | OF);
    // A division error would have switched "emu" off.
    EXPECT_TRUE(t.p().con.Check1[TEmu]);
  }
}

TEST_F(AluTest, ByteDivPutsQuotientInAlAndRemainderInAh) {
  // AX is 0x0123 = 291, and 291 / 16 is 18 remainder 3, so AH:AL becomes 03:12. The upper half of
  // EAX stays.
  t.SetReg(EAX, 0xABCD0123);
  AluDiv(t.cpu(), 0x10, 0);
  EXPECT_EQ(t.Reg(EAX), 0xABCD0312u);
}

// Division errors: one log line, "emu" off, "step" on, no register changed.
TEST_F(AluTest, DivErrorsPauseAndChangeNoRegister) {
  struct Row { const char* name; uint32_t edx, eax, div; int wide; const char* line; };
  // The byte form sees only the divisor's low byte, so 0x100 counts as 0. Overflow begins where
  // the quotient first needs one more bit: 2^32 / 1 already fails.
  const Row rows[] = {
      {"dword by 0", 0, 5, 0, 1, "DIV Error: Opration is 0."},
      {"byte by 0", 0, 5, 0x100, 0, "DIV Error: Opration is 0."},
      {"byte quotient above 255", 0, 0x1000, 1, 0, "DIV Error: Opration Overflow"},
      {"byte quotient spills", 0, 0xFFFF, 2, 0, "DIV Error: Opration Overflow"},
      {"dword quotient of 2^32", 1, 0, 1, 1, "DIV Error: Opration Overflow"},
      {"dword quotient far above", 0xFFFFFFFF, 0xFFFFFFFF, 2, 1, "DIV Error: Opration Overflow"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A new machine for each row, because an error leaves its log line and the changed switches
    // behind.
    Machine1 u(Code({0x90}));
    u.SetReg(EDX, r.edx);
    u.SetReg(EAX, r.eax);
    AluDiv(u.cpu(), r.div, r.wide);
    EXPECT_EQ(u.Reg(EAX), r.eax);
    EXPECT_EQ(u.Reg(EDX), r.edx);
    EXPECT_EQ(u.rig.LogText(), std::string(r.line) + "\r\n");
    EXPECT_FALSE(u.p().con.Check1[TEmu]);
    EXPECT_TRUE(u.p().con.Check1[TStep]);
  }
}

TEST_F(AluTest, SubTracesComparisonsWhenCmpIsOn) {
  t.p().con.Set(TCmp, true);
  m().InstrStart = 0x1234;
  m().InstrCount = 1000;
  m().EFLAGS = 0x7202;
  AluSub(t.cpu(), 5, 6, 1);
  EXPECT_EQ(t.LogLine(0), "CMP 00000005,00000006\u2192FFFFFFFF");
  EXPECT_EQ(t.LogLine(1), "EFL: 3083(CF:1,ZF:0,SF:1,OF:0) at 000011EC IPS:1000");
  AluSub(t.cpu(), 0x80, 0x01, 0);
  EXPECT_EQ(t.LogLine(0), "CMP 00000080,00000001\u21920000007F");
}

// The flags taken from the host processor equal the ones computed bit by bit, at the
// edges of the signed and unsigned ranges and on random values.
#if ZAVIK_HOST_FLAGS
TEST(HostFlagsTest, EqualThePortableForms) {
  // These 16 edge values and 48 random ones make 64, so the loops cover 4096 ordered pairs. The
  // fixed seed repeats the same values on each run.
  std::vector<uint32_t> values = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF,
                                  0x7FFFFFFE, 0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFFFFFE, 0xFFFFFFFF};
  std::mt19937 random(7);
  for (int i = 0; i < 48; ++i) values.push_back(static_cast<uint32_t>(random()));
  for (const uint32_t a : values) {
    EXPECT_EQ(ValueFlagsHost(a), ValueFlagsPortable(a)) << a;
    for (const uint32_t b : values) {
      SCOPED_TRACE(testing::Message() << a << ", " << b);
      const FlagResult add = AddFlagsHost(a, b), addPortable = AddFlagsPortable(a, b);
      EXPECT_EQ(add.value, addPortable.value);
      EXPECT_EQ(add.flags, addPortable.flags);
      // Subtraction depends on the order of its operands; the nested loops give both a - b and b -
      // a.
      const FlagResult sub = SubtractFlagsHost(a, b), subPortable = SubtractFlagsPortable(a, b);
      EXPECT_EQ(sub.value, subPortable.value);
      EXPECT_EQ(sub.flags, subPortable.flags);
    }
  }
}
#endif

}  // namespace
}  // namespace zavik::test
