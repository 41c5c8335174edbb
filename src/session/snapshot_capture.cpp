// Writing a running player's state: its components through the state's layout.
#include "console/system.h"
#include "core/archive.h"
#include "core/cpu.h"
#include "services/modulefile.h"
#include "session/snapshot.h"

namespace zavik {

namespace {

std::vector<ModuleFileShot> LookAtModuleFiles(const System& p) {
  std::vector<ModuleFileShot> shots;
  for (uint32_t i = 0; i < p.svc.ModuleTable.size(); ++i) {
    const ModuleEntry& entry = p.svc.ModuleTable[i];
    // Entries without a path are skipped, so a shot belongs to its module by index, not by its
    // position in the list.
    if (!entry.Path.empty()) shots.push_back(LookAtModuleFile(i, entry));
  }
  return shots;
}

}  // namespace

ModuleFileShot LookAtModuleFile(uint32_t index, const ModuleEntry& entry) {
  ModuleFileShot shot;
  shot.index = index;
  ModuleFile file(entry, FileAccess::Read);
  // A file that cannot be opened still gives a record, with present false and length and digest
  // zero.
  if (!file.IsOpen()) return shot;
  shot.present = true;
  shot.length = file.Length();
  Sha256 sha;
  std::vector<uint8_t> buffer(1 << 16);
  // Hashing in pieces of at most 64 KiB keeps memory use independent of the file's length.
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

void WriteState(Archive& ar, const System& p, const HostClock& clock, const SaveOptions& options) {
  // SerializeState takes mutable references, since one layout both reads and writes; the const
  // clock therefore goes in as a copy.
  HostClock at = clock;
  std::vector<ModuleFileShot> files;
  if (options.checkModuleFiles) files = LookAtModuleFiles(p);
  SerializeState(ar, {p.cpu, p.con, options.withLog, p.svc, p.disp, p.sh, at, files});
}

}  // namespace zavik
