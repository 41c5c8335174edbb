// Putting a checked state into a player.
#include <filesystem>

#include "console/system.h"
#include "services/modulefile.h"
#include "services/tones.h"
#include "session/snapshot.h"
#include "core/cpu.h"
#include "session/run_control.h"
#include "shell/state.h"

namespace zavik {

namespace {

void ApplyMachine(System& p, const PlayerState& s) {
  GuestMemory code = std::move(p.cpu.CodeMemory);
  static_cast<Machine&>(p.cpu) = s.machine;
  p.cpu.CodeMemory = std::move(code);
  p.cpu.LoopAttention = true;  // the loop looks at everything once before the next instruction
}

void ApplyServices(System& p, const PlayerState& s) {
  std::vector<int16_t> table = std::move(p.svc.WaveTable);
  p.svc = s.services;
  p.svc.WaveTable = std::move(table);
}

void ApplyConsole(System& p, const PlayerState& s) {
  for (int i = 0; i < ToggleCount; ++i) p.run.SetToggle(i, s.toggles[i]);
  p.con.SetCaption(s.caption);
  if (!s.hasLog) return;
  p.con.Log.Clear();
  p.con.Log.RestoreDropped(s.logDropped);
  for (const LogEntry& e : s.logEntries) p.con.Log.Restore(e);
}

void PutPixels(Surface& scr, const WindowShot& w) {
  scr.Resize(w.surfaceWidth, w.surfaceHeight);
  const Rgb* in = w.pixels.data();
  for (int y = 0; y < w.surfaceHeight; ++y) {
    uint32_t* row = scr.Row(y);
    for (int x = 0; x < w.surfaceWidth; ++x) row[x] = OpaquePixel(*in++);
  }
  scr.Touch();
}

void ApplyWindow(System& p, const WindowShot& w) {
  WindowSlot& slot = p.disp.WindowTable[w.slot];
  // An open window of the slot is kept and redrawn, so that the desktop does not make a
  // new one (and move the focus) for every load.
  if (!slot.form) slot.form = p.host.CreateWindow(w.slot);
  slot.hwnd = w.hwnd;
  slot.recordAddress = w.recordAddress;
  slot.flags = w.flags;
  slot.width = w.width;
  slot.height = w.height;
  slot.titleBox = w.titleBox;
  slot.colours = w.colours;
  HostWindow& form = *slot.form;
  PutPixels(form.Scr(), w);
  if (w.visible) form.Show();
  else form.Hide();
  form.SetClientSize(w.clientWidth, w.clientHeight);
  form.Move(w.left, w.top);
  form.SetCaption(w.caption);
  form.Scr().Refresh();
}

void ApplyDisplay(System& p, const PlayerState& s) {
  Display& d = p.disp;
  d.Palette16 = s.palette;
  p.svc.SignalDefTable = s.signalDefs;
  p.svc.MouseCodePrefix = s.mouseCodePrefix;
  p.svc.lastX = s.lastX;
  p.svc.lastY = s.lastY;
  d.dragging = s.dragging;
  d.closePressed = s.closePressed;
  d.nextHandle = s.nextHandle;
  std::array<bool, WindowSlots> kept{};
  for (const WindowShot& w : s.windows) {
    ApplyWindow(p, w);
    kept[w.slot] = true;
  }
  for (int i = 0; i < WindowSlots; ++i) {
    if (kept[i]) continue;
    WindowSlot& slot = d.WindowTable[i];
    slot.hwnd = 0;
    slot.recordAddress = 0;
    slot.flags = 0;
    slot.form.reset();
  }
}

// The tone file as the state had it, and the tone sounding again when it sounded.
void ApplyTone(System& p, bool wasLooping, bool hadFile) {
  Services& s = p.svc;
  if (s.ToneFileMade) {
    WriteToneFile(p, s.LastTone);
  } else if (hadFile) {
    std::error_code ec;
    std::filesystem::remove(p.sh.ToneFilePath, ec);
  }
  if (s.ToneLooping) p.host.PlayLooping(p.sh.ToneFilePath);
  else if (wasLooping) p.host.StopSound();
}

// Module files are looked at by name: one that has gone or changed is told, and the state
// is used all the same (the application sees what the file holds now).
std::vector<std::string> CheckModuleFiles(const System& p, const PlayerState& s) {
  std::vector<std::string> notes;
  for (const ModuleFileShot& shot : s.moduleFiles) {
    const ModuleEntry& entry = p.svc.ModuleTable[static_cast<size_t>(shot.index)];
    if (entry.Path.empty()) continue;
    const ModuleFileShot now = LookAtModuleFile(shot.index, entry);
    if (!now.present)
      notes.push_back("state: the module file " + entry.Path + " is missing");
    else if (!shot.present || now.length != shot.length || now.digest != shot.digest)
      notes.push_back("state: the module file " + entry.Path + " has changed since the state was saved");
  }
  return notes;
}

}  // namespace

LoadNotes ApplyState(System& p, const PlayerState& s) {
  const bool wasLooping = p.svc.ToneLooping;
  const bool hadFile = p.svc.ToneFileMade;
  ApplyMachine(p, s);
  ApplyServices(p, s);
  ApplyConsole(p, s);
  ApplyDisplay(p, s);
  ApplyTone(p, wasLooping, hadFile);
  LoadNotes result;
  result.notes = CheckModuleFiles(p, s);
  for (const std::string& note : result.notes) p.con.Log.Prepend(note);
  return result;
}

}  // namespace zavik
