// Taking a run's state out of a player.
#include <algorithm>

#include "console/system.h"
#include "services/modulefile.h"
#include "session/snapshot.h"
#include "core/cpu.h"
#include "shell/state.h"

namespace zavik {

namespace {

WindowShot ShotOf(int slot, const WindowSlot& w) {
  WindowShot s;
  s.slot = slot;
  s.hwnd = w.hwnd;
  s.recordAddress = w.recordAddress;
  s.flags = w.flags;
  s.width = w.width;
  s.height = w.height;
  s.titleBox = w.titleBox;
  s.colours = w.colours;
  HostWindow& form = *w.form;
  s.clientWidth = form.ClientWidth();
  s.clientHeight = form.ClientHeight();
  s.left = form.Left();
  s.top = form.Top();
  s.visible = form.IsVisible();
  s.caption = form.Caption();
  const Surface& scr = form.Scr();
  s.surfaceWidth = scr.Width();
  s.surfaceHeight = scr.Height();
  s.pixels.resize(static_cast<size_t>(s.surfaceWidth) * static_cast<size_t>(s.surfaceHeight));
  Rgb* out = s.pixels.data();
  for (int y = 0; y < s.surfaceHeight; ++y) {
    const uint32_t* row = scr.Row(y);
    for (int x = 0; x < s.surfaceWidth; ++x) *out++ = row[x] & 0xFFFFFFu;
  }
  return s;
}

}  // namespace

ModuleFileShot LookAtModuleFile(int index, const ModuleEntry& entry) {
  ModuleFileShot shot;
  shot.index = index;
  ModuleFile file(entry, FileAccess::Read);
  if (!file.IsOpen()) return shot;
  shot.present = true;
  shot.length = file.Length();
  Sha256 sha;
  std::vector<uint8_t> buffer(1 << 16);
  for (int64_t at = 0;;) {
    const int64_t n = file.ReadAt(at, buffer.data(), static_cast<int64_t>(buffer.size()));
    if (n <= 0) break;
    sha.Update(buffer.data(), static_cast<size_t>(n));
    at += n;
  }
  shot.digest = sha.Finish();
  return shot;
}

Digest ImageDigest(const System& p) { return Sha256Of(p.cpu.CodeMemory.data(), p.cpu.CodeMemory.size); }

PlayerState CaptureState(const System& p, const HostClock& clock, const SaveOptions& options) {
  PlayerState s;
  s.image = ImageDigest(p);
  s.clock = clock;

  s.machine = p.cpu;
  s.machine.CodeMemory = GuestMemory{};
  s.services = p.svc;
  s.services.WaveTable.clear();

  s.toggles = p.con.Check1;
  s.caption = p.con.Caption;
  s.hasLog = options.withLog;
  if (s.hasLog) {
    p.con.Log.ForEachEntry([&s](const LogEntry& e) { s.logEntries.push_back(e); });
    s.logDropped = p.con.Log.DroppedEntries();
  }

  const Display& d = p.disp;
  s.palette = d.Palette16;
  s.signalDefs = p.svc.SignalDefTable;
  s.mouseCodePrefix = p.svc.MouseCodePrefix;
  s.lastX = p.svc.lastX;
  s.lastY = p.svc.lastY;
  s.dragging = d.dragging;
  s.closePressed = d.closePressed;
  s.nextHandle = d.nextHandle;
  for (int i = 0; i < WindowSlots; ++i) {
    const WindowSlot& w = d.WindowTable[i];
    if (w.hwnd != 0 && w.form) s.windows.push_back(ShotOf(i, w));
  }

  s.imageRestored = p.sh.ImageRestored;
  s.imagePath = p.sh.ImagePath;

  if (options.checkModuleFiles) {
    for (int i = 0; i < static_cast<int>(p.svc.ModuleTable.size()); ++i) {
      const ModuleEntry& entry = p.svc.ModuleTable[i];
      if (!entry.Path.empty()) s.moduleFiles.push_back(LookAtModuleFile(i, entry));
    }
  }
  return s;
}

}  // namespace zavik
