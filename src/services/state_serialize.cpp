// The saved fields of the services, in the order the state holds them.
#include <cmath>

#include "core/archive.h"
#include "services/state.h"

namespace zavik {

void SignalDefEntry::Serialize(Archive& ar) {
  ar.U32("kind", kind);
  ar.U32("first", first);
  ar.U32("aux", aux);
  ar.U32("base", base);
  ar.U32("span", span);
}

void SignalBufferState::Serialize(Archive& ar) {
  ar.I32("base", Base);
  ar.I32("size", Size);
  ar.U32("end_mark", EndMark);
  ar.U32("rewind_code", RewindCode);
  ar.I32("write_pos", WritePos);
  ar.I32("pending", Pending);
}

void ModuleEntry::Serialize(Archive& ar) {
  ar.I32("size", Size);
  ar.I32("buf_offset", BufOffset);
  ar.I32("buf_length", BufLength);
  ar.U32("mode", Mode);
  ar.I32("file_pos", FilePos);
  ar.Bool("mapped", Mapped);
  ar.Text("path", Path, MaxSavedText);
  ar.Bool("named", Named);
}

// With the state restored, a loaded run draws on from the same point of the sequence instead of
// the fixed start.
void UniformRandom::Serialize(Archive& ar) { ar.U64("random", state_); }

void Services::Serialize(Archive& ar) {
  ar.Bool("library_inited", LibraryInited);
  ar.Bool("data_mapped", DataMapped);
  ar.Bool("resume_pending", ResumePending);
  ar.Bool("return_pending", ReturnPending);
  SignalBuffer.Serialize(ar);
  ar.U32("handler_eip", HandlerEip);
  ar.U32("handler_cs", HandlerCs);
  ar.I32("handler_credit", HandlerCredit);
  ar.I32("wait_mode", WaitMode);
  ar.F64("wait_count", WaitCount);
  ar.I32("clock_ms", ClockMs);
  // Unsigned subtraction wraps instead of overflowing: with ClockMs 0x7FFFFFF0 and a due time
  // wrapped to 0x80000010, dueIn is 32. When loading, the value computed here is replaced by the
  // archive's.
  auto dueIn = static_cast<int32_t>(static_cast<uint32_t>(TimerDue) - static_cast<uint32_t>(ClockMs));
  ar.I32("timer_due_in", dueIn);
  // Needs ClockMs already loaded, so it must stay below that read: a clock of 5000 and a dueIn of
  // 300 give a due time of 5300.
  if (ar.Reading()) TimerDue = static_cast<int32_t>(static_cast<uint32_t>(ClockMs) + static_cast<uint32_t>(dueIn));
  ar.Bool("timer_armed", TimerArmed);
  ar.U32("timer_signal", TimerSignal);
  ar.Bool("timer_diff_accepted", TimerDiffAccepted);
  ar.I64("last_time_of_day_ms", LastTimeOfDayMs);
  ar.I64("clock_days", ClockDays);
  ar.I32("last_tone", LastTone);
  ar.Bool("tone_looping", ToneLooping);
  ar.Bool("tone_file_made", ToneFileMade);
  Random.Serialize(ar);
  ar.Check(WaitMode >= 0 && WaitMode <= 3, "the wait mode is out of range");
  ar.Check(!std::isnan(WaitCount), "the wait count is not a number");
}

void Services::SerializeModules(Archive& ar) {
  // No count is saved: the array has a fixed 32 entries, walked in index order both ways.
  for (ModuleEntry& e : ModuleTable) e.Serialize(ar);
}

void Services::SerializeSignalDefinitions(Archive& ar) {
  // Saving writes the table's own size; loading overwrites count with the saved one, which must be
  // 4096, because the table is not resized to fit.
  auto count = static_cast<uint32_t>(SignalDefTable.size());
  ar.U32("signal_definitions", count);
  ar.Check(count == SignalDefEntries, "the signal definitions are not of the table's size");
  // After a failure the entries are skipped, leaving the table as it was.
  if (ar.Ok()) {
    for (SignalDefEntry& e : SignalDefTable) e.Serialize(ar);
  }
  ar.U32("mouse_code_prefix", MouseCodePrefix);
  ar.I32("last_x", lastX);
  ar.I32("last_y", lastY);
}

}  // namespace zavik
