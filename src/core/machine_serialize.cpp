// The saved fields of the machine and of its data memory, in the order the state holds them.
#include "core/archive.h"
#include "core/machine.h"

namespace zavik {

// Each field goes to the archive by reference, so the same calls can save it or load it, and their
// order must stay as it is. The range checks come last, when loaded values are in place.
void Machine::Serialize(Archive& ar) {
  for (int r = 0; r < 8; ++r) ar.I32(Reg32Names[r], Regs[r]);
  for (int s = 0; s < 6; ++s) ar.I32(SegmentNames[s], SegRegs[s]);
  ar.U32("eip", EIP);
  ar.U32("eflags", EFLAGS);
  ar.U32("instr_start", InstrStart);
  ar.I32("instr_count", InstrCount);
  ar.Words("eip_trace", EipTrace.data(), EipTrace.size());
  ar.I32("eip_trace_next", EipTraceNext);
  ar.I32("tick_budget", TickBudget);
  ar.Bytes("instr_bytes", InstrBytes.data(), InstrBytes.size());
  ar.I32("seg_override", SegOverride);
  ar.I32("op_size_prefix", OpSizePrefix);
  ar.I32("addr_size_prefix", AddrSizePrefix);
  ar.I32("rep_prefix", RepPrefix);
  ar.I32("prefix_life", PrefixLife);
  ar.Bool("end_tick_after_instruction", EndTickAfterInstruction);
  ar.Bool("leave_loop_now", LeaveLoopNow);
  ar.Bool("rep_skipped", RepSkipped);
  // EipTraceNext is an index into the 128-entry ring: 127 passes, 128 does not.
  ar.Check(EipTraceNext >= 0 && EipTraceNext < static_cast<int>(EipTrace.size()), "the trace position is out of range");
  ar.Check(TickBudget >= 1 && TickBudget <= MaxTickBudget, "the tick budget is out of range");
  ar.Check(PrefixLife >= 0 && PrefixLife <= 2, "the prefix state is out of range");
}

void Machine::SerializeProfile(Archive& ar) {
  // The enum travels as a byte in a local and returns to the field at the end.
  auto code = static_cast<uint8_t>(profile);
  ar.U8("profile", code);
  ar.U32("data_base", DataBase);
  ar.U32("stack_limit", StackLimit);
  ar.Check(code == static_cast<uint8_t>(Profile::I386), "the profile is not known");
  profile = static_cast<Profile>(code);
}

void Machine::SerializeTotal(Archive& ar) {
  ar.U64("instr_total", InstrTotal);
  // Needs InstrCount already loaded. A total of 0x100000005 matches a count of 5.
  ar.Check(static_cast<uint32_t>(InstrTotal) == static_cast<uint32_t>(InstrCount),
           "the instruction total does not match the instruction count");
}

void GuestMemory::Serialize(Archive& ar) {
  // A local takes the saved length, so a mismatch cannot change `size`, which bounds the byte copy
  // below. The slack bytes are not saved.
  uint32_t length = size;
  ar.U32("size", length);
  ar.Check(length == size, "its data memory does not fit this image");
  if (!ar.Ok()) return;
  ar.Bytes("bytes", data(), size);
}

}  // namespace zavik
