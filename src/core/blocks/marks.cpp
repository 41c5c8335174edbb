// The hooks at a marked block entry.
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
// as the instruction before left it; a hook that lets the run go on may still have asked for
// a stop after the instruction, moved EIP or changed the marks, and then the instruction
// is the reference loop's to run.
MarkEntry EnterBlock(Cpu& m, uint32_t& eip) {
  const CodeMarks& marks = m.codeMarks;
  if (!marks.Armed()) return MarkEntry::Unmarked;
  const bool marked = eip < m.CodeMemory.size ? marks.data()[eip] != 0 : marks.MarkedPastCode(eip);
  if (!marked) return MarkEntry::Unmarked;
  SyncBetweenInstructions(m);
  m.EIP = eip;
  if (m.hooks->BeforeInstruction(m, eip)) return MarkEntry::Stop;
  const bool moved = m.EIP != eip;
  eip = m.EIP;
  if (moved || m.LoopAttention || marks.Changed()) return MarkEntry::Reference;
  return MarkEntry::GoOn;
}

}  // namespace zavik
