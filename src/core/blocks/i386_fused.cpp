// Compare-and-branch: a block of the 80386 profile that ends with a Jcc right after a
// CMP, TEST, ADD, SUB, AND, OR, XOR, INC or DEC gets, for that instruction, a form that
// runs both. The flag-setter still notes its flags (they stay readable after the jump), and
// the condition is tested on its operands with no look at the note's kind, so the pair costs
// one dispatch. The Jcc stays in the block, after it, for the count and the trace (the fused
// form returns for both), and runs on its own when the setter took its general handler.
#include <array>
#include <utility>

#include "core/blocks/build.h"
#include "core/blocks/i386_forms.h"

namespace zavik {

namespace {

using namespace blocks386;

using Conditions = std::array<DecodedFn, 16>;

// A setter's form, and its fused forms by the Jcc's condition.
struct Fusion {
  DecodedFn setter;
  Conditions fused;
};

template <template <int C> class F, size_t... C>
constexpr Conditions ByCondition(std::index_sequence<C...> /*conditions*/) {
  return {F<static_cast<int>(C)>::value...};
}
constexpr auto AllConditions = std::make_index_sequence<16>{};

template <int Op, int W, EaKind K>
struct Imm {
  template <int C> struct F { static constexpr DecodedFn value = AluImm<Op, W, K, BranchOn<C>>; };
  static constexpr Fusion value{AluImm<Op, W, K>, ByCondition<F>(AllConditions)};
};
template <int Op, int W, EaKind K>
struct ToRm {
  template <int C> struct F { static constexpr DecodedFn value = AluToRm<Op, W, K, BranchOn<C>>; };
  static constexpr Fusion value{AluToRm<Op, W, K>, ByCondition<F>(AllConditions)};
};
template <int Op, int W, EaKind K>
struct ToReg {
  template <int C> struct F { static constexpr DecodedFn value = AluToReg<Op, W, K, BranchOn<C>>; };
  static constexpr Fusion value{AluToReg<Op, W, K>, ByCondition<F>(AllConditions)};
};
template <int W, EaKind K>
struct Test {
  template <int C> struct F { static constexpr DecodedFn value = TestReg<W, K, BranchOn<C>>; };
  static constexpr Fusion value{TestReg<W, K>, ByCondition<F>(AllConditions)};
};
template <int W, EaKind K>
struct TestWithImm {
  template <int C> struct F { static constexpr DecodedFn value = TestImm<W, K, BranchOn<C>>; };
  static constexpr Fusion value{TestImm<W, K>, ByCondition<F>(AllConditions)};
};
template <bool Dec>
struct Step {
  template <int C> struct F { static constexpr DecodedFn value = IncDecJcc<Dec, C>; };
  static constexpr Fusion value{IncDec<Dec>, ByCondition<F>(AllConditions)};
};

constexpr EaKind Reg = EaKind::Register;
constexpr EaKind Base = EaKind::Base;
constexpr int B = ByteWidth;
constexpr int D = DwordWidth;

// The setters compilers put before a conditional jump: compares and tests of registers and
// of [base + displacement], the counting operations, at byte and doubleword width.
constexpr Fusion Fusions[] = {
    Imm<7, D, Reg>::value,   Imm<7, D, Base>::value,   Imm<7, B, Reg>::value,   Imm<7, B, Base>::value,
    Imm<5, D, Reg>::value,   Imm<0, D, Reg>::value,    Imm<4, D, Reg>::value,   Imm<4, B, Reg>::value,
    Imm<4, D, Base>::value,  Imm<4, B, Base>::value,   Imm<1, D, Reg>::value,   Imm<6, D, Reg>::value,
    ToRm<7, D, Reg>::value,  ToRm<7, D, Base>::value,  ToRm<7, B, Reg>::value,  ToRm<5, D, Reg>::value,
    ToRm<0, D, Reg>::value,  ToRm<1, D, Reg>::value,   ToRm<4, D, Reg>::value,  ToRm<6, D, Reg>::value,
    ToReg<7, D, Reg>::value, ToReg<7, D, Base>::value, ToReg<7, B, Reg>::value, ToReg<7, B, Base>::value,
    ToReg<5, D, Reg>::value, ToReg<0, D, Reg>::value,  ToReg<4, D, Reg>::value, ToReg<6, D, Reg>::value,
    Test<D, Reg>::value,     Test<B, Reg>::value,      Test<D, Base>::value,    Test<B, Base>::value,
    TestWithImm<D, Reg>::value, TestWithImm<B, Reg>::value, TestWithImm<B, Base>::value,
    Step<false>::value,      Step<true>::value,
};

template <int C>
struct Branch {
  static constexpr DecodedFn value = Jcc<C>;
};
constexpr Conditions Branches = ByCondition<Branch>(AllConditions);

// The condition of a Jcc's form, or -1.
int ConditionOf(DecodedFn run) {
  for (size_t c = 0; c < Branches.size(); ++c)
    if (Branches[c] == run) return static_cast<int>(c);
  return -1;
}

}  // namespace

void FuseBranches(Block& block) {
  if (block.ops.size() < 2) return;
  const DecodedOp& jcc = block.ops.back();
  const int condition = ConditionOf(jcc.run);
  if (condition < 0) return;
  DecodedOp& setter = block.ops[block.ops.size() - 2];
  for (const Fusion& f : Fusions) {
    if (f.setter == setter.run) {
      setter.run = f.fused[static_cast<size_t>(condition)];
      return;
    }
  }
}

}  // namespace zavik
