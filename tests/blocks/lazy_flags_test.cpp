// The lazy flags of the decoded forms against the 80386 profile's own rules: for operands
// at the edges (zero, one, the sign bits, all ones) and random ones, every condition tested
// on the noted operands must read as i386::Condition reads the flags the rule computes, and
// the written-out flags must be those flags, bit for bit.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "core/blocks/flags.h"
#include "core/blocks/i386_forms.h"

namespace zavik {
namespace {

using namespace blocks386;

struct Kind {
  const char* name;
  PendingKind kind;
  // The profile's rule on (a, b), run on m (as the handler runs it).
  void (*rule)(Cpu& m, uint32_t a, uint32_t b);
  // The form's note of (a, b), for the kinds whose note is not their operands.
  void (*note)(Cpu& m, uint32_t a, uint32_t b) = nullptr;
};

// A shift of a by the count in b (cut to 5 bits; 0 taken as 1, which the forms never note).
uint32_t CountOf(uint32_t b) { return (b & 0x1F) == 0 ? 1 : b & 0x1F; }
template <int W, int Op>
Kind ShiftKind(const char* name) {
  return {name, W == ByteWidth ? PendingKind::Outcome8 : PendingKind::Outcome32,
          [](Cpu& m, uint32_t a, uint32_t b) { i386::Shift<W>(m, Op, a & Mask<W>, CountOf(b)); },
          [](Cpu& m, uint32_t a, uint32_t b) { NoteShift<W>(m, Op, a & Mask<W>, CountOf(b)); }};
}

void PrintTo(const Kind& k, std::ostream* out) { *out << k.name; }

const Kind Kinds[] = {
    {"Sub32", PendingKind::Sub32, [](Cpu& m, uint32_t a, uint32_t b) { Sub<DwordWidth>(m, a, b); }},
    {"Sub8", PendingKind::Sub8, [](Cpu& m, uint32_t a, uint32_t b) { Sub<ByteWidth>(m, a & 0xFF, b & 0xFF); }},
    {"Add32", PendingKind::Add32, [](Cpu& m, uint32_t a, uint32_t b) { Add<DwordWidth>(m, a, b); }},
    {"Add8", PendingKind::Add8, [](Cpu& m, uint32_t a, uint32_t b) { Add<ByteWidth>(m, a & 0xFF, b & 0xFF); }},
    {"Logic32", PendingKind::Logic32, [](Cpu& m, uint32_t a, uint32_t) { Logic<DwordWidth>(m, a); }},
    {"Logic8", PendingKind::Logic8, [](Cpu& m, uint32_t a, uint32_t) { Logic<ByteWidth>(m, a & 0xFF); }},
    {"Inc32", PendingKind::Inc32,
     [](Cpu& m, uint32_t a, uint32_t b) {
       Add<DwordWidth>(m, a, 1);
       SetFlags(m, CF, b & CF);
     }},
    {"Dec32", PendingKind::Dec32,
     [](Cpu& m, uint32_t a, uint32_t b) {
       Sub<DwordWidth>(m, a, 1);
       SetFlags(m, CF, b & CF);
     }},
    ShiftKind<DwordWidth, 4>("Shl32"), ShiftKind<DwordWidth, 5>("Shr32"), ShiftKind<DwordWidth, 7>("Sar32"),
    ShiftKind<ByteWidth, 4>("Shl8"),   ShiftKind<ByteWidth, 5>("Shr8"),   ShiftKind<ByteWidth, 7>("Sar8"),
    // IMUL EAX, ECX (0F AF C1) as the profile's handler runs it, and as the forms note it.
    {"Imul32", PendingKind::Outcome32,
     [](Cpu& m, uint32_t a, uint32_t b) {
       m.InstrBytes = {0x0F, 0xAF, 0xC1};
       SetReg32(m, EAX, a);
       SetReg32(m, ECX, b);
       i386::ImulRm(m, 2);
     },
     [](Cpu& m, uint32_t a, uint32_t b) { blocks386::SignedProduct(m, a, b); }},
};

// The noted form of (a, b) as the forms note it: operands cut to the width, INC and DEC
// with the CF they keep in `carry`.
PendingFlags Noted(const Kind& k, uint32_t a, uint32_t b) {
  if (k.note != nullptr) {
    Cpu m;
    k.note(m, a, b);
    return m.blockCache.pending;
  }
  PendingFlags p;
  p.kind = k.kind;
  const bool byte = k.kind == PendingKind::Sub8 || k.kind == PendingKind::Add8 || k.kind == PendingKind::Logic8;
  p.a = byte ? a & 0xFF : a;
  p.b = byte ? b & 0xFF : b;
  if (k.kind == PendingKind::Inc32 || k.kind == PendingKind::Dec32) {
    p.b = 0;
    p.carry = b & CF;
  }
  return p;
}

template <size_t... C>
std::vector<bool> AllConditions(Cpu& m, std::index_sequence<C...>) {
  return {Holds<static_cast<int>(C)>(m)...};
}

class LazyFlags : public testing::TestWithParam<Kind> {};

TEST_P(LazyFlags, ReadAndWriteAsTheRulesCompute) {
  const Kind& k = GetParam();
  std::vector<uint32_t> values = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF,
                                  0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFFFFFE, 0xFFFFFFFF};
  std::mt19937 random(1234);
  for (int i = 0; i < 40; ++i) values.push_back(static_cast<uint32_t>(random()));
  for (const uint32_t a : values) {
    for (const uint32_t b : values) {
      for (const uint32_t before : {uint32_t{InitialEflags}, uint32_t{InitialEflags | CF | ZF | SF | OF | PF | AF}}) {
        Cpu eager;
        eager.EFLAGS = before;
        k.rule(eager, a, b);
        Cpu lazy;
        lazy.EFLAGS = before;
        lazy.blockCache.pending = Noted(k, a, b);
        const std::vector<bool> conditions = AllConditions(lazy, std::make_index_sequence<16>{});
        for (int c = 0; c < 16; ++c)
          ASSERT_EQ(conditions[static_cast<size_t>(c)], i386::Condition(eager, c))
              << k.name << " a=" << a << " b=" << b << " condition " << c;
        if (lazy.blockCache.pending.kind == PendingKind::None) lazy.blockCache.pending = Noted(k, a, b);
        Materialize(lazy);
        ASSERT_EQ(lazy.EFLAGS, eager.EFLAGS) << k.name << " a=" << a << " b=" << b;
        ASSERT_EQ(lazy.blockCache.pending.kind, PendingKind::None);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, LazyFlags, testing::ValuesIn(Kinds),
                         [](const testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zavik
