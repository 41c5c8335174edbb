// Writing noted flags: the profile's own rule run on the noted operands.
#include "core/blocks/flags.h"

namespace zavik::blocks386 {

// Replays the noted operation for its flags alone; the arithmetic results are dropped, since the
// decoded form already produced them.
void MaterializeNoted(Cpu& m) {
  PendingFlags& p = m.blockCache.pending;
  switch (p.kind) {
    case PendingKind::Sub8: Sub<ByteWidth>(m, p.a, p.b); break;
    case PendingKind::Sub32: Sub<DwordWidth>(m, p.a, p.b); break;
    case PendingKind::Add8: Add<ByteWidth>(m, p.a, p.b); break;
    case PendingKind::Add32: Add<DwordWidth>(m, p.a, p.b); break;
    case PendingKind::Logic8: Logic<ByteWidth>(m, p.a); break;
    case PendingKind::Logic32: Logic<DwordWidth>(m, p.a); break;
    case PendingKind::Inc32:
      Add<DwordWidth>(m, p.a, 1);
      // Add has just set CF from the sum, but INC keeps the earlier one: for 0xFFFFFFFF the
      // addition carries, so the noted CF must go back afterwards.
      SetFlags(m, CF, p.carry);
      break;
    case PendingKind::Dec32:
      Sub<DwordWidth>(m, p.a, 1);
      SetFlags(m, CF, p.carry);
      break;
    case PendingKind::Outcome8:
      SetFlags(m, SixFlags, ShiftFlags<ByteWidth>(p.carry & 1, p.carry & 2, p.a));
      break;
    case PendingKind::Outcome32:
      SetFlags(m, SixFlags, ShiftFlags<DwordWidth>(p.carry & 1, p.carry & 2, p.a));
      break;
    case PendingKind::None: break;
  }
  // Clearing the kind makes EFLAGS authoritative again; otherwise a later call would replay the
  // old operands over newer flags.
  p.kind = PendingKind::None;
}

}  // namespace zavik::blocks386
