#include "core/run_watched.h"

#include <optional>

#include "core/loop_steps.h"

namespace zavik {

WatchedRun RunWatched(Cpu& m, int64_t budget, InstructionWatch& watch) {
  WatchedRun r;
  while (r.ran < budget && !m.codeMarks.Armed()) {
    // What Cpu::Run does before it runs: a reload may have replaced the memories.
    m.ApplyWatch();
    m.codeMarks.Cover(m.CodeMemory.size);
    m.resumePoint = Cpu::NoResumePoint;
    watch.Before();
    int64_t one = 1;
    // Nothing back: the instruction ran and armed the code marks, which end the run here.
    r.exit = RunReference(m, one).value_or(LoopExit::Budget);
    ++r.ran;
    if (r.exit == LoopExit::Paused) m.resumePoint = m.EIP;
    if (!watch.After() || r.exit != LoopExit::Budget) break;
  }
  return r;
}

}  // namespace zavik
