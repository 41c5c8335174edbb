// Library initialisation, the program's exit, the screen size and the random doubleword.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "console/console.h"
#include "console/format.h"
#include "console/system.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "core/memory.h"
#include "services/commands.h"
#include "services/dispatch.h"
#include "services/signals.h"
#include "services/state.h"
#include "shell/ending.h"

namespace zavik {

namespace {

constexpr int32_t RecordFill = -15;
constexpr int32_t RecordEnd = -1;

// Copies `length` bytes of CodeMemory[source ...] to DataMemory[destination ...]. Both
// offsets are taken as unsigned; the range is cut where either array ends.
void FillFromCode(Machine& m, uint32_t destination, int32_t length, uint32_t source) {
  if (length <= 0 || source >= m.CodeMemory.size || destination >= m.DataMemory.size) return;
  const uint64_t n = std::min<uint64_t>({static_cast<uint64_t>(length), m.CodeMemory.size - source,
                                         m.DataMemory.size - destination});
  std::memcpy(m.DataMemory.data() + destination, m.CodeMemory.data() + source, n);
}

Next AlreadyInited(System& p, const char* message) {
  p.con.Log.Prepend(message);
  p.cpu.RequestStop(StopCause::Fault);
  return Next::EndDispatch;
}

// The record form: -15 fill records (at most one per load) and the -1 end.
Next LibraryInitRecords(System& p) {
  Services& s = p.svc;
  for (;;) {
    const auto code = static_cast<int32_t>(ReadParam(p));
    if (s.DataMapped && code != RecordEnd) return AlreadyInited(p, "API: Data segment is already mapped.");
    if (code != RecordEnd) s.DataMapped = true;
    if (code == RecordEnd) return Next::EndDispatch;
    if (code != RecordFill) {
      EndAtOnceWithBox(p, "API:圧縮ファイルは未対応です : -" + Hex(static_cast<uint32_t>(code), 2), BoxIcon::None,
                       "LibraryInit: unsupported record " + Hex(static_cast<uint32_t>(code), 8));
    }
    const uint32_t q = ReadParam(p);
    const auto descriptor = static_cast<int32_t>(q & ~3u);
    const uint32_t mode = q & 3u;
    const int32_t cs = p.cpu.SegRegs[CS];
    const uint32_t destination = ReadDword(p.cpu, cs, descriptor);
    const auto length = static_cast<int32_t>(ReadDword(p.cpu, cs, static_cast<int32_t>(static_cast<uint32_t>(descriptor) + 4)));
    const uint32_t source = ReadDword(p.cpu, cs, static_cast<int32_t>(static_cast<uint32_t>(descriptor) + 12));
    FillFromCode(p.cpu, destination, length, source);
    if (mode == 1) {
      // The rest of the list is the data just copied.
      if (static_cast<uint32_t>(p.cpu.Regs[EBX]) != destination)
        EndAtOnce("LibraryInit: the fill's destination " + Hex(destination, 8) + " is not the list position " +
                         Hex(static_cast<uint32_t>(p.cpu.Regs[EBX]), 8));
      ReadParam(p);
      InitialiseLibrary(p);
      return Next::Continue;
    }
    Yield(p);
  }
}

}  // namespace

void InitialiseLibrary(System& p) {
  SignalBufferState& b = p.svc.SignalBuffer;
  b.Base = 0;
  b.Size = 0;
  b.Pending = 0;
  ClearSignalDefinitions(p);
  p.svc.LibraryInited = true;
}

Next LibraryInit(System& p, uint32_t firstParam) {
  if ((firstParam & 3u) != 0) return LibraryInitRecords(p);
  if (p.svc.LibraryInited) return AlreadyInited(p, "API: Already library inited.");
  ReadParam(p);
  InitialiseLibrary(p);
  return Next::Continue;
}

Next AppExit(System& p) {
  if (!p.host.ConsoleVisible()) UnloadConsole(p);
  return Next::Continue;
}

// The usable screen: W at the offset, H in the doubleword after it.
Next ScreenSizeGet(System& p) {
  ReadParam(p);
  const auto offset = static_cast<int32_t>(ReadParam(p));
  const auto selector = static_cast<int32_t>(ReadParam(p));
  const ScreenSize screen = p.host.Screen();
  WriteDword(p.cpu, selector, offset, static_cast<uint32_t>(screen.width - 16));
  WriteDword(p.cpu, selector, static_cast<int32_t>(static_cast<uint32_t>(offset) + 4),
             static_cast<uint32_t>(screen.height - 65));
  return Next::Continue;
}

// floor(r * 2^32) - 2^31 lands in the list's own slot, which is then read past.
Next RandomGet(System& p) {
  ReadParam(p);
  const double r = p.svc.Random.Next();
  const auto scaled = static_cast<int64_t>(std::floor(r * 4294967296.0)) - 2147483648LL;
  WriteDword(p.cpu, p.cpu.SegRegs[DS], p.cpu.Regs[EBX], static_cast<uint32_t>(scaled));
  ReadParam(p);
  return Next::Continue;
}

}  // namespace zavik
