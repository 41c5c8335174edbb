// The host's x87 between the kernel's operations: whatever host code left in its status
// word (condition codes, exception flags) or chose as its control word does not change an
// operation's outcome, and after each operation host code finds its own control word, an
// empty stack and no flag pending that its control word unmasks.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "console/format.h"
#include "core/fpu/kernel.h"

#if defined(ZAVIK_HOST_X87)

namespace zavik::fpu {
namespace {

// The host's environment as FNSTENV stores it (32-bit form).
struct alignas(16) HostEnvironment {
  uint32_t control = 0x037F, status = 0, tags = 0xFFFF, ip = 0, cs = 0, dp = 0, ds = 0;
};

HostEnvironment ReadHost() {
  HostEnvironment e;
  // FNSTENV masks every exception afterwards: FLDENV puts the words back as they were.
  asm volatile("fnstenv %0\n\tfldenv %0" : "+m"(e) : : "memory");
  return e;
}

// What host code might leave: its control word and a status word (every register empty).
void SetHost(uint16_t control, uint16_t status) {
  HostEnvironment e;
  e.control = control;
  e.status = status;
  asm volatile("fldenv %0" : : "m"(e) : "memory");
}

void ResetHost() { SetHost(0x037F, 0); }

// An operation's outcome as text: the value's bits (or the stored bits) and the guest's
// status word after it, as the unit takes the status bits in: the condition codes replaced,
// the flags joining those the guest holds (a flag it holds may be reported again).
using Operation = std::function<std::string(Env)>;

std::string Status(uint16_t flags, Env e) {
  return " sw " + Hex(static_cast<uint16_t>((e.conditions & ~0x4700) | (flags & 0x473F)), 4);
}

std::string Text(const Float80& v) {
  return Hex(v.signExp, 4) + ":" + Hex(static_cast<uint32_t>(v.mantissa >> 32), 8) + Hex(static_cast<uint32_t>(v.mantissa), 8);
}
std::string Text(const Outcome& o, Env e) { return Text(o.value) + Status(o.flags, e); }
std::string Text(const Stored& s, Env e) { return Hex(s.high, 4) + ":" + Hex(static_cast<uint32_t>(s.bits), 8) + Status(s.flags, e); }

constexpr Float80 Two{0x8000000000000000ull, 0x4000}, Third{0xAAAAAAAAAAAAAAABull, 0x3FFD},
    Tiny{0x8000000000000000ull, 0x0001}, Huge{0xFFFFFFFFFFFFFFFFull, 0x7FFE}, QuietNaN{0xC000000000000001ull, 0x7FFF};

const struct {
  const char* name;
  Operation run;
} Operations[] = {
    {"fadd", [](Env e) { return Text(host::Compute(Binary::Add, Two, Third, e), e); }},
    {"fmul overflow", [](Env e) { return Text(host::Compute(Binary::Mul, Huge, Huge, e), e); }},
    {"fdiv by a denormal", [](Env e) { return Text(host::Compute(Binary::Div, Third, Float80{1, 0}, e), e); }},
    {"fsub m64", [](Env e) { return Text(host::Compute(Binary::Sub, Third, MemoryOperand{MemoryOperand::Double, 0x3FF0000000000000ull}, e), e); }},
    {"fsqrt", [](Env e) { return Text(host::Compute(Unary::Sqrt, Third, e), e); }},
    {"fsin", [](Env e) { return Text(host::Compute(Unary::Sin, Two, e), e); }},
    {"fprem", [](Env e) { return Text(host::Compute(Binary::Prem, Huge, Third, e), e); }},
    {"fptan", [](Env e) {
       const PairOutcome p = host::Compute(Split::Tan, Third, e);
       return Text(p.replaced) + " " + Text(p.pushed) + (p.pushes ? " pushed" : "") + Status(p.flags, e);
     }},
    {"fcom", [](Env e) { return Status(host::Compare(Two, Third, Ordering::Signaling, e), e); }},
    {"fcom nan", [](Env e) { return Status(host::Compare(Two, QuietNaN, Ordering::Signaling, e), e); }},
    {"fcom m32", [](Env e) { return Status(host::Compare(Third, MemoryOperand{MemoryOperand::Single, 0x3EAAAAABu}, e), e); }},
    {"fld m64", [](Env e) { return Text(host::LoadDouble(0x0000000000000001ull, e), e); }},
    {"fldpi", [](Env e) { return Text(host::Load(Constant::Pi, e), e); }},
    {"fst m32", [](Env e) { return Text(host::StoreSingle(Tiny, e), e); }},
    {"fistp m16", [](Env e) { return Text(host::StoreInteger(Huge, 2, e), e); }},
    {"fbstp", [](Env e) { return Text(host::StoreBcd(Third, e), e); }},
};

// The guest's side: every exception masked or every one unmasked, rounding to nearest or
// upwards at double precision; condition codes and flags the guest holds or not.
constexpr Env Guests[] = {{0x037F, 0}, {0x0A7F, 0x4520}, {0x037F, 0x0200}, {0x0340, 0}, {0x0B40, 0x4100}};

// What host code leaves: its control words (its own rounding, precision unmasked) and
// status words (condition codes, every flag, a stack fault).
constexpr uint16_t HostControls[] = {0x037F, 0x0C7F, 0x035F};
constexpr uint16_t HostStatuses[] = {0x0000, 0x4700, 0x0200, 0x003F, 0x0061, 0x4520};

TEST(FpuHostState, WhatHostCodeLeavesInTheX87DoesNotChangeAnOutcome) {
  int failures = 0;
  for (const auto& op : Operations) {
    for (const Env& guest : Guests) {
      ResetHost();
      const std::string clean = op.run(guest);
      for (uint16_t control : HostControls) {
        for (uint16_t status : HostStatuses) {
          if (status & 0x003F & ~control) continue;  // host code would trap on its own
          SetHost(control, status);
          const std::string seen = op.run(guest);
          if (seen != clean && ++failures <= 12)
            ADD_FAILURE() << op.name << " cw " << Hex(guest.control, 4) << " conditions " << Hex(guest.conditions, 4)
                          << " after host cw " << Hex(control, 4) << " sw " << Hex(status, 4) << ": " << seen
                          << ", not " << clean;
        }
      }
    }
  }
  ResetHost();
}

TEST(FpuHostState, HostCodeFindsItsControlWordAndAnEmptyStackAfterAnOperation) {
  for (const auto& op : Operations) {
    for (const Env& guest : Guests) {
      for (uint16_t control : HostControls) {
        SetHost(control, 0);
        op.run(guest);
        const HostEnvironment after = ReadHost();
        SCOPED_TRACE(std::string(op.name) + " cw " + Hex(guest.control, 4) + " host cw " + Hex(control, 4));
        EXPECT_EQ(after.control & 0x1F3F, control & 0x1F3F);
        EXPECT_EQ(after.tags & 0xFFFF, 0xFFFFu);
        EXPECT_EQ(after.status & 0x003F & ~control, 0u);  // nothing pending for host code
        EXPECT_EQ(after.status & 0x0080, 0u);
      }
    }
  }
  ResetHost();
}

// Host code's own long double arithmetic after an operation under another rounding and
// precision control rounds by the host's.
TEST(FpuHostState, HostArithmeticRoundsByTheHostsControlWord) {
  ResetHost();
  volatile long double one = 1.0L, three = 3.0L;
  const long double third = one / three;
  host::Compute(Binary::Div, Two, Third, Env{0x087F, 0});  // upwards at single precision
  const long double again = one / three;
  EXPECT_EQ(std::memcmp(&third, &again, 10), 0);
}

}  // namespace
}  // namespace zavik::fpu

#endif
