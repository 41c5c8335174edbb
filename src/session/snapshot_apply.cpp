// Putting a checked state into a player. The machine and the services are taken whole, but
// for what a state does not hold of them; the other components take the state's fields
// through the ways they have of changing (run control for the toggles, the host's windows
// for the forms), or through their Serialize.
#include <filesystem>

#include "console/system.h"
#include "core/archive_bytes.h"
#include "core/cpu.h"
#include "core/decoder.h"
#include "services/modulefile.h"
#include "services/tones.h"
#include "session/run_control.h"
#include "session/snapshot.h"
#include "shell/state.h"

namespace zavik {

namespace {

void ApplyMachine(System& p, PlayerState& s) {
  GuestMemory code = std::move(p.cpu.CodeMemory);
  static_cast<Machine&>(p.cpu) = std::move(s.machine);
  p.cpu.CodeMemory = std::move(code);
  SelectProfile(p.cpu, p.cpu.profile);  // the state's profile chooses the handler tables
  p.cpu.LoopAttention = true;  // the loop looks at everything once before the next instruction
}

void ApplyServices(System& p, PlayerState& s) {
  std::vector<int16_t> table = std::move(p.svc.WaveTable);
  p.svc = std::move(s.services);
  p.svc.WaveTable = std::move(table);
}

void ApplyConsole(System& p, const PlayerState& s) {
  for (int i = 0; i < ToggleCount; ++i) p.run.SetToggle(i, s.console.Check1[i]);
  p.con.SetCaption(s.console.Caption);
  if (!s.hasLog) return;
  Log& log = p.con.Log;
  log.Clear();
  log.RestoreDropped(s.console.Log.DroppedEntries());
  s.console.Log.ForEachEntry([&log](const LogEntry& e) { log.Restore(e); });
}

// Every window of the state onto the slot's form (an open one is kept and redrawn, so that
// the desktop does not make a new one, and move the focus, for every load); the other
// slots closed.
void ApplyDisplay(System& p, PlayerState& s) {
  Display& d = p.disp;
  CopySaved(d, s.display, &Display::SerializePalette);
  CopySaved(d, s.display, &Display::SerializeWindowing);
  for (int i = 0; i < WindowSlots; ++i) {
    WindowSlot& saved = s.display.WindowTable[i];
    WindowSlot& slot = d.WindowTable[i];
    if (saved.form) {
      if (!slot.form) slot.form = p.host.CreateWindow(i);
      CopySaved(slot, saved, &WindowSlot::Serialize);
      continue;
    }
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
    const ModuleEntry& entry = p.svc.ModuleTable[shot.index];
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

LoadNotes ApplyState(System& p, PlayerState& s) {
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
