// The hooks at a marked address, and the blocks' ends before one.
#include "core/blocks/marks.h"

#include "core/blocks/build.h"
#include "core/blocks/general.h"
#include "core/blocks/i386_prefixed_forms.h"

namespace zavik {

void UnfoldBeforeMark(const Cpu& m, std::vector<DecodedOp>& ops) {
  size_t first = ops.size();
  while (first > 0 && ops[first - 1].run == blocks386::PrefixByte) --first;
  if (first == ops.size()) return;
  ops.resize(first + 1);
  ops.back() = DecodeGeneral(m, ops.back().addr).op;
}

// At a marked address the reference loop asks the hooks with EIP there and everything else
// as the instruction before left it.
bool StopsAtArmedMark(Cpu& m, uint32_t& eip) {
  const CodeMarks& marks = m.codeMarks;
  const bool marked = eip < m.CodeMemory.size ? marks.data()[eip] != 0 : marks.MarkedPastCode(eip);
  if (!marked) return false;
  SyncBetweenInstructions(m);
  m.EIP = eip;
  if (m.hooks->BeforeInstruction(m, eip)) return true;
  eip = m.EIP;
  return false;
}

}  // namespace zavik
