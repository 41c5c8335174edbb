// The state's payload: which component's fields go into which section, in file order.
// The fields themselves are the components' Serialize functions.
#include <cmath>
#include <memory>

#include "core/archive.h"
#include "display/held_window.h"
#include "session/snapshot_state.h"

namespace zavik {

namespace {

void SerializeModuleFiles(Archive& ar, std::vector<ModuleFileShot>& files, size_t handles) {
  auto count = static_cast<uint32_t>(files.size());
  ar.U32("module_files", count);
  ar.Check(count <= handles, "too many module files");
  if (ar.Reading()) files.assign(ar.Ok() ? count : 0, ModuleFileShot{});
  for (ModuleFileShot& f : files) {
    f.Serialize(ar);
    ar.Check(f.index < handles, "a module index out of range");
  }
}

// The open windows, one section each, led by the slot number. Reading gives each window a
// held form; a slot out of range or read twice fails.
void SerializeWindows(Archive& ar, std::array<WindowSlot, WindowSlots>& table) {
  if (!ar.Reading()) {
    for (uint32_t slot = 0; slot < WindowSlots; ++slot) {
      WindowSlot& w = table[slot];
      if (w.hwnd == 0 || !w.form) continue;
      ar.Section("WIND", "window", [&] {
        ar.U32("slot", slot);
        w.Serialize(ar);
      });
    }
    return;
  }
  while (ar.Ok() && ar.NextSectionIs("WIND")) {
    ar.Section("WIND", "window", [&] {
      uint32_t slot = 0;
      ar.U32("slot", slot);
      ar.Check(slot < WindowSlots, "a window out of range");
      if (!ar.Ok()) return;
      WindowSlot& w = table[slot];
      ar.Check(!w.form, "a window slot given twice");
      if (!ar.Ok()) return;
      w.form = std::make_unique<HeldWindow>();
      w.Serialize(ar);
    });
  }
}

}  // namespace

void HostClock::Serialize(Archive& ar) {
  ar.F64("time_of_day", timeOfDay);
  ar.I32("until_refresh_ms", untilRefreshMs);
  ar.Check(std::isfinite(timeOfDay) && untilRefreshMs >= 0, "the clock is out of range");
}

void ModuleFileShot::Serialize(Archive& ar) {
  ar.U32("index", index);
  ar.Bool("present", present);
  ar.I64("length", length);
  ar.Bytes("digest", digest.data(), digest.size());
}

void SerializeState(Archive& ar, const StateParts& s) {
  ar.Section("MACH", "machine", [&] { s.machine.Serialize(ar); });
  // Only a profile image's state has the profile section: a legacy state is as it always
  // was, and one without the section is legacy.
  const bool profiled = ar.Reading() ? ar.NextSectionIs("PROF") : s.machine.profile != Profile::Legacy;
  if (profiled) ar.Section("PROF", "profile", [&] { s.machine.SerializeProfile(ar); });
  // The x87 unit of a profile image; a profile state written before it had none (the unit
  // then starts as FNINIT leaves it).
  if (profiled && (!ar.Reading() || ar.NextSectionIs("X87U"))) ar.Section("X87U", "x87", [&] { s.machine.Fpu.Serialize(ar); });
  // The instruction total once it has outgrown the 32-bit count; below that the count is
  // the total, and the state is as it was before the total was kept.
  const bool totalled =
      ar.Reading() ? ar.NextSectionIs("TOTL") : (s.machine.InstrTotal >> 32) != 0;
  if (totalled) ar.Section("TOTL", "total", [&] { s.machine.SerializeTotal(ar); });
  else if (ar.Reading()) s.machine.InstrTotal = static_cast<uint32_t>(s.machine.InstrCount);
  ar.Section("DATA", "data", [&] { s.machine.DataMemory.Serialize(ar); });
  ar.Section("CONS", "console", [&] { s.console.Serialize(ar); });
  if (s.withLog) ar.Section("LOGT", "log", [&] { s.console.Log.Serialize(ar); });
  ar.Section("SERV", "services", [&] { s.services.Serialize(ar); });
  ar.Section("MODS", "module", [&] {
    s.services.SerializeModules(ar);
    SerializeModuleFiles(ar, s.moduleFiles, s.services.ModuleTable.size());
  });
  ar.Section("DISP", "display", [&] {
    s.display.SerializePalette(ar);
    s.services.SerializeSignalDefinitions(ar);
    s.display.SerializeWindowing(ar);
  });
  SerializeWindows(ar, s.display.WindowTable);
  ar.Section("SHEL", "shell", [&] { s.shell.Serialize(ar); });
  ar.Section("CLCK", "clock", [&] { s.clock.Serialize(ar); });
}

}  // namespace zavik
