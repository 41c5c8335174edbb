/*
 * Keeps the breakpoints in one list in id order and derives from the enabled ones the address
 * lookups, the watched bounds and the spans of write watches. A change to the list goes through
 * Index or Rebuild, which keep these in step, and then arms the Cpu. CodeBreakHit, ApiBreakCheck,
 * WatchedWrite and WatchedRead find a breakpoint, fill a BreakHit and hand it to Take, which
 * records it and requests a stop. Writes made by a system call are found by comparison instead:
 * ServiceWriteWatch copies the watched bytes first, and Report passes a change on to WatchedWrite.
 */
#include "debugger/breakpoints.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "console/console.h"
#include "console/format.h"
#include "console/system.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/machine.h"

namespace zavik {

namespace {

void LogHit(System& p, const BreakHit& hit) {
  std::string entry = std::string("BREAK ") + BreakKindName(hit.kind) + " " + Hex(hit.address, 8);
  if (!hit.where.empty()) entry += " " + hit.where;
  if (!hit.line.empty()) entry += " " + hit.line;
  p.con.Log.Prepend(entry);
}

// Counts the hit, removes a one-shot breakpoint, and keeps, logs and pauses.
void Take(System& p, Breakpoint& b, BreakHit hit) {
  ++b.hits;
  hit.id = b.id;
  hit.where = p.dbg.symbols.Describe(hit.address);
  hit.line = p.dbg.lines.Describe(hit.address);
  hit.instrCount = p.cpu.InstrCount;
  // Read before Remove, which erases the list element `b` refers to; `b` must not be used after
  // that.
  const bool silent = b.silent;
  if (b.oneShot) p.dbg.Remove(b.id);
  if (!silent) LogHit(p, hit);
  p.dbg.Record(std::move(hit));
  p.cpu.RequestStop(StopCause::Breakpoint);
}

// Less than this between two watched stretches, and a system call's comparison copies
// them as one piece.
constexpr uint64_t RunGap = 4096;

// The address alone would not do, since a loop runs the same instruction again; the instruction
// count tells the two runs apart.
bool SameInstruction(const System& p, const BreakHit& hit) {
  return hit.instrCount == p.cpu.InstrCount && hit.address == InstructionAddress(p.cpu);
}

// True when the last hit is a store of the running instruction that this one continues
// (the next bytes, four at most): the bytes join it.
bool ContinuesHit(const System& p, const BreakHit& hit, uint32_t offset, uint32_t length) {
  return hit.kind == BreakKind::Watch && !hit.read && SameInstruction(p, hit) &&
         offset == hit.writeAddress + hit.writeLength && hit.writeLength + length <= 4;
}


}  // namespace

const char* BreakKindName(BreakKind kind) {
  switch (kind) {
    case BreakKind::Code: return "code";
    case BreakKind::Api: return "api";
    case BreakKind::Watch: return "watch";
  }
  return "code";
}

int Breakpoints::Add(Breakpoint b) {
  // Ids grow and new entries go to the end, which keeps the list sorted by id as Find's binary
  // search needs.
  b.id = nextId_++;
  list_.push_back(b);
  // A new breakpoint can only extend the lookups and bounds, so it is indexed alone, without a
  // Rebuild.
  Index(list_.back());
  if (b.kind == BreakKind::Code) ArmCode();
  if (b.kind == BreakKind::Watch) ArmWatch();
  return b.id;
}

int Breakpoints::AddCode(uint32_t eip, bool oneShot) {
  return Add({.kind = BreakKind::Code, .address = eip, .oneShot = oneShot});
}

int Breakpoints::AddTarget(uint32_t eip) {
  return Add({.kind = BreakKind::Code, .address = eip, .oneShot = true, .silent = true});
}

int Breakpoints::AddApi(uint32_t code, bool oneShot) {
  return Add({.kind = BreakKind::Api, .address = code, .oneShot = oneShot});
}

int Breakpoints::AddWatch(uint32_t offset, uint32_t length, bool oneShot, WatchAccess access) {
  // An empty range would open and close at the same address in the sweep of WatchSpans. It is
  // refused with 0, which WatchOver and Report also use for no breakpoint.
  if (length == 0) return 0;
  return Add({.kind = BreakKind::Watch, .address = offset, .length = length, .oneShot = oneShot, .access = access});
}

bool Breakpoints::Remove(int id) {
  const auto at = std::find_if(list_.begin(), list_.end(), [id](const Breakpoint& b) { return b.id == id; });
  if (at == list_.end()) return false;
  list_.erase(at);
  // A lookup holds one id for each address. If the removed breakpoint was hiding a later one at
  // the same address, only making the lookups again brings that one forward.
  Rebuild();
  return true;
}

bool Breakpoints::Enable(int id, bool on) {
  Breakpoint* b = FindMutable(id);
  if (b == nullptr) return false;
  b->enabled = on;
  Rebuild();
  return true;
}

void Breakpoints::Clear() {
  list_.clear();
  Rebuild();
}

void Breakpoints::RemoveOneShots() {
  std::erase_if(list_, [](const Breakpoint& b) { return b.oneShot; });
  Rebuild();
}

// The list is in the order of the ids: a binary search finds one.
const Breakpoint* Breakpoints::Find(int id) const {
  const auto at = std::lower_bound(list_.begin(), list_.end(), id, [](const Breakpoint& b, int v) { return b.id < v; });
  return at != list_.end() && at->id == id ? &*at : nullptr;
}

Breakpoint* Breakpoints::FindMutable(int id) { return const_cast<Breakpoint*>(std::as_const(*this).Find(id)); }

const Breakpoint* Breakpoints::CodeBreakAt(uint32_t eip) const {
  const auto at = codeAt_.find(eip);
  return at == codeAt_.end() ? nullptr : Find(at->second);
}

const Breakpoint* Breakpoints::ApiBreakFor(uint32_t code) const {
  const auto at = apiAt_.find(code);
  return at == apiAt_.end() ? nullptr : Find(at->second);
}

// Counts an enabled breakpoint and enters it in its kind's lookup; taken in the order
// set, so a lookup keeps the first id at an address.
void Breakpoints::Index(const Breakpoint& b) {
  switch (b.kind) {
    case BreakKind::Api:
      ++apiEnabled_;
      apiAt_.try_emplace(b.address, b.id);
      break;
    case BreakKind::Code:
      ++codeEnabled_;
      // An address goes into the Cpu's list only when it is new to the lookup, so two breakpoints
      // at one address mark it once.
      if (codeAt_.try_emplace(b.address, b.id).second) codeAddresses_.push_back(b.address);
      break;
    case BreakKind::Watch: {
      const uint64_t end = uint64_t{b.address} + b.length;
      if (WatchesReads(b.access)) {
        // The first read watch sets the bound and later ones widen it. Watches at 0x100 and
        // 0x9000, each 4 bytes long, give the one bound 0x100 to 0x9004, so an address within it
        // need not be watched.
        readBegin_ = readEnabled_ == 0 ? b.address : std::min<uint64_t>(readBegin_, b.address);
        readEnd_ = readEnabled_ == 0 ? end : std::max(readEnd_, end);
        ++readEnabled_;
      }
      // A watch on reads alone stops here: the spans and runs are made from write watches, so they
      // do not become stale.
      if (!WatchesWrites(b.access)) break;
      watchBegin_ = watchEnabled_ == 0 ? b.address : std::min<uint64_t>(watchBegin_, b.address);
      watchEnd_ = watchEnabled_ == 0 ? end : std::max(watchEnd_, end);
      ++watchEnabled_;
      spansStale_ = true;
      break;
    }
  }
}

// Counts the enabled breakpoints of each kind, makes the lookups again, and arms the Cpu
// with the code addresses and the watched bound.
void Breakpoints::Rebuild() {
  codeEnabled_ = apiEnabled_ = watchEnabled_ = readEnabled_ = 0;
  watchBegin_ = readBegin_ = ~uint64_t{0};
  watchEnd_ = readEnd_ = 0;
  codeAt_.clear();
  apiAt_.clear();
  codeAddresses_.clear();
  watchSpans_.clear();
  watchRuns_.clear();
  // With the spans just emptied, this is right if no write watch is enabled; Index sets it again
  // for each one that is.
  spansStale_ = false;
  for (const Breakpoint& b : list_)
    if (b.enabled) Index(b);
  if (watchEnabled_ == 0) {
    watchBegin_ = ~uint64_t{0};
    watchEnd_ = 0;
  }
  if (readEnabled_ == 0) {
    readBegin_ = ~uint64_t{0};
    readEnd_ = 0;
  }
  ArmCode();
  ArmWatch();
}

void Breakpoints::ArmCode() {
  // Nothing is armed while armHeld_ is not zero, so a batch of changes need not hand the Cpu a new
  // set after each one.
  if (cpu != nullptr && armHeld_ == 0) cpu->MarkCode(codeAddresses_);
}

void Breakpoints::ArmWatch() {
  if (cpu == nullptr || armHeld_ != 0) return;
  cpu->WatchWrites(Watching(), watchBegin_, watchEnd_);
  cpu->WatchReads(WatchingReads(), readBegin_, readEnd_);
}

// A sweep over the ranges' ends: between two neighbouring ends the same watchpoints
// cover every byte, and the first set of them (the lowest id) owns the stretch.
const std::vector<Breakpoints::WatchSpan>& Breakpoints::WatchSpans() {
  // The sweep is put off until the spans are asked for, so setting several watches in a row costs
  // one sweep.
  if (!spansStale_) return watchSpans_;
  spansStale_ = false;
  struct End {
    uint64_t at;
    bool opens;
    int id;
  };
  std::vector<End> ends;
  for (const Breakpoint& b : list_) {
    if (b.kind != BreakKind::Watch || !b.enabled || !WatchesWrites(b.access)) continue;
    ends.push_back({b.address, true, b.id});
    ends.push_back({uint64_t{b.address} + b.length, false, b.id});
  }
  std::sort(ends.begin(), ends.end(), [](const End& x, const End& y) { return x.at < y.at; });
  watchSpans_.clear();
  std::set<int> open;
  // Watch 1 over 0 to 16 and watch 2 over 8 to 24 have ends at 0, 8, 16 and 24. Watch 1 owns 0 to
  // 8 and, having the lower id, also 8 to 16, which is joined to the first span; watch 2 owns only
  // 16 to 24.
  for (size_t i = 0; i < ends.size();) {
    const uint64_t at = ends[i].at;
    // All ends at one address are applied before the owner is chosen, so the order in which the
    // sort leaves equal addresses does not matter.
    for (; i < ends.size() && ends[i].at == at; ++i) {
      if (ends[i].opens) open.insert(ends[i].id);
      else open.erase(ends[i].id);
    }
    if (open.empty() || i == ends.size()) continue;
    const int owner = *open.begin();
    if (!watchSpans_.empty() && watchSpans_.back().end == at && watchSpans_.back().id == owner)
      watchSpans_.back().end = ends[i].at;
    else
      watchSpans_.push_back({at, ends[i].at, owner});
  }
  watchRuns_.clear();
  for (const WatchSpan& s : watchSpans_) {
    // Spans are sorted and do not overlap, so the difference cannot go below zero. A gap of 4095
    // bytes is joined and copied along; one of 4096 starts a new run.
    if (!watchRuns_.empty() && s.begin - watchRuns_.back().end < RunGap) watchRuns_.back().end = s.end;
    else watchRuns_.push_back({s.begin, s.end});
  }
  return watchSpans_;
}

const std::vector<Breakpoints::WatchRun>& Breakpoints::WatchRuns() {
  // Called for its effect: it brings watchRuns_ up to date when the spans are stale.
  WatchSpans();
  return watchRuns_;
}

Breakpoint* Breakpoints::WatchOver(uint32_t offset, uint64_t length) {
  const std::vector<WatchSpan>& spans = WatchSpans();
  const uint64_t end = uint64_t{offset} + length;
  // The spans are in address order, so this finds the first that ends after the offset. A write
  // may touch several spans, and the lowest id among them wins.
  auto at = std::partition_point(spans.begin(), spans.end(), [offset](const WatchSpan& s) { return s.end <= offset; });
  int first = 0;
  for (; at != spans.end() && at->begin < end; ++at)
    if (first == 0 || at->id < first) first = at->id;
  return first == 0 ? nullptr : FindMutable(first);
}

Breakpoint* Breakpoints::ReadWatchOver(uint32_t offset, uint32_t length) {
  const uint64_t end = uint64_t{offset} + length;
  // The list is in id order, so the first match is also the lowest id, the same choice WatchOver
  // makes for writes.
  for (Breakpoint& b : list_)
    if (b.kind == BreakKind::Watch && b.enabled && WatchesReads(b.access) && b.address < end &&
        uint64_t{b.address} + b.length > offset)
      return &b;
  return nullptr;
}

bool CodeBreakHit(System& p, uint32_t eip) {
  const Breakpoint* found = p.dbg.CodeBreakAt(eip);
  if (found == nullptr) return false;
  p.cpu.EIP = eip;
  BreakHit hit;
  hit.kind = BreakKind::Code;
  hit.address = eip;
  Take(p, *p.dbg.FindMutable(found->id), std::move(hit));
  return true;
}

void Breakpoints::EnableAll(bool on) {
  const ArmOnce once(*this);
  std::vector<int> ids;
  for (const Breakpoint& b : list_)
    if (!b.oneShot && b.enabled != on) ids.push_back(b.id);
  for (const int id : ids) Enable(id, on);
}

// Returns false and leaves the breakpoint as it is once the first call has come, because
// ReleaseHeld might then have no further call to enable it.
bool Breakpoints::HoldUntilFirstCall(int id) {
  if (firstCallCame_ || !Find(id)) return false;
  Enable(id, false);
  held_.push_back(id);
  return true;
}

void Breakpoints::ReleaseHeld() {
  // Set even when nothing is held, so that HoldUntilFirstCall refuses from here on.
  firstCallCame_ = true;
  if (held_.empty()) return;
  const ArmOnce once(*this);
  // An id removed while it was held is harmless: Enable does not find it and returns false.
  for (const int id : held_) Enable(id, true);
  held_.clear();
}

void ApiBreakCheck(System& p, uint32_t code, uint32_t entry) {
  // Done before the lookup, so a held api breakpoint can already be hit by this first call.
  p.dbg.ReleaseHeld();
  if (!p.dbg.HasApiBreaks()) return;
  const Breakpoint* b = p.dbg.ApiBreakFor(code);
  if (b == nullptr) return;
  BreakHit hit;
  hit.kind = BreakKind::Api;
  hit.address = p.cpu.InstrStart;
  hit.code = code;
  hit.entry = entry;
  Take(p, *p.dbg.FindMutable(b->id), std::move(hit));
}

void WatchedWrite(System& p, uint32_t offset, uint32_t length, uint32_t before, uint32_t after) {
  Breakpoints& dbg = p.dbg;
  // During a system call single writes are passed over; Report compares the memory afterwards and
  // clears inService before it calls this.
  if (!dbg.Watching() || dbg.inService) return;
  Breakpoint* b = dbg.WatchOver(offset, length);
  if (b == nullptr) return;
  std::optional<BreakHit>& last = dbg.MutableHit();
  if (last && ContinuesHit(p, *last, offset, length)) {
    // The new bytes go above those already kept: after a 2-byte piece 0x3412, the piece 0x7856 is
    // shifted by 16 and gives 0x78563412. ContinuesHit allows four bytes in total, so the shift
    // stays below 32.
    const int shift = static_cast<int>(8 * last->writeLength);
    last->oldValue |= before << shift;
    last->newValue |= after << shift;
    last->writeLength += length;
    return;
  }
  if (last && SameInstruction(p, *last)) return;  // one hit per instruction: the first
  BreakHit hit;
  hit.kind = BreakKind::Watch;
  hit.address = InstructionAddress(p.cpu);
  hit.writeAddress = offset;
  hit.writeLength = length;
  hit.oldValue = before;
  hit.newValue = after;
  hit.access = b->access;
  Take(p, *b, std::move(hit));
}

void WatchedRead(System& p, uint32_t offset, uint32_t length) {
  Breakpoints& dbg = p.dbg;
  if (!dbg.WatchingReads() || dbg.inService) return;
  Breakpoint* b = dbg.ReadWatchOver(offset, length);
  if (b == nullptr) return;
  const std::optional<BreakHit>& last = dbg.LastHit();
  if (last && SameInstruction(p, *last)) return;  // one hit per instruction: the first
  BreakHit hit;
  hit.kind = BreakKind::Watch;
  hit.address = InstructionAddress(p.cpu);
  hit.writeAddress = offset;
  hit.writeLength = length;
  hit.read = true;
  hit.access = b->access;
  Take(p, *b, std::move(hit));
}

ServiceWriteWatch::ServiceWriteWatch(System& p) : p_(p) {
  const GuestMemory& mem = p.cpu.DataMemory;
  // Kept because Report must step through the copy by the size it was made with, even if the
  // memory's size differs by then.
  memorySize_ = mem.size;
  std::vector<uint8_t>& copy = p.dbg.ServiceCopy();
  copy.clear();
  for (const Breakpoints::WatchRun& r : p.dbg.WatchRuns()) {
    // Runs are in ascending order, so the later ones lie past the end of memory too. Report breaks
    // at the same place to stay in step with the copy.
    if (r.begin >= memorySize_) break;
    const uint64_t end = std::min(r.end, memorySize_);
    copy.insert(copy.end(), mem.data() + r.begin, mem.data() + end);
  }
  p.dbg.inService = true;
}

// Clears the flag also when Report was not called; otherwise later writes and reads would go
// unnoticed.
ServiceWriteWatch::~ServiceWriteWatch() { p_.dbg.inService = false; }

// Of the watchpoints over a changed byte, the first set takes the write: its first
// changed byte, and up to three more changed bytes that follow it inside its range.
void ServiceWriteWatch::Report() {
  Breakpoints& dbg = p_.dbg;
  // Must come before the WatchedWrite call at the end, which returns at once while the flag is
  // set.
  dbg.inService = false;
  const GuestMemory& mem = p_.cpu.DataMemory;
  const std::vector<uint8_t>& copy = dbg.ServiceCopy();
  const std::vector<Breakpoints::WatchSpan>& spans = dbg.WatchSpans();
  auto span = spans.begin();
  int first = 0;
  size_t at = 0;  // where the run starts in the copy
  for (const Breakpoints::WatchRun& r : dbg.WatchRuns()) {
    if (r.begin >= memorySize_) break;
    const uint64_t end = std::min(r.end, memorySize_);
    const size_t length = static_cast<size_t>(end - r.begin);
    // Compares only bytes present both when the copy was made and now.
    const uint64_t comparable = std::min<uint64_t>(end, mem.size);
    // One memcmp passes over an unchanged run; the walk byte by byte is needed only to learn which
    // spans the changed bytes belong to.
    if (comparable > r.begin && std::memcmp(copy.data() + at, mem.data() + r.begin, comparable - r.begin) != 0) {
      for (uint64_t a = r.begin; a < comparable; ++a) {
        if (copy[at + (a - r.begin)] == mem.data()[a]) continue;
        while (span != spans.end() && span->end <= a) ++span;
        if (span != spans.end() && span->begin <= a && (first == 0 || span->id < first)) first = span->id;
      }
    }
    // Advances by the copied length, not the compared one, because the runs lie back to back in
    // the copy.
    at += length;
  }
  if (first == 0) return;
  const Breakpoint* b = dbg.Find(first);
  // The watchpoint's bytes in the copy: its range lies inside one run.
  const auto& runs = dbg.WatchRuns();
  // Adds up the copied lengths of the runs before the watchpoint's own, so that `old` can turn a
  // memory address into a place in the copy.
  size_t runAt = 0;
  uint64_t runBegin = 0;
  for (const Breakpoints::WatchRun& r : runs) {
    if (r.end > b->address) {
      runBegin = r.begin;
      break;
    }
    runAt += static_cast<size_t>(std::min(r.end, memorySize_) - r.begin);
  }
  const uint64_t rangeEnd = std::min<uint64_t>({uint64_t{b->address} + b->length, memorySize_, mem.size});
  auto old = [&](uint64_t a) { return copy[runAt + (a - runBegin)]; };
  uint64_t firstChanged = b->address;
  while (firstChanged < rangeEnd && old(firstChanged) == mem.data()[firstChanged]) ++firstChanged;
  if (firstChanged == rangeEnd) return;
  uint64_t changedEnd = firstChanged;
  while (changedEnd < rangeEnd && changedEnd - firstChanged < 4 && old(changedEnd) != mem.data()[changedEnd]) ++changedEnd;
  uint32_t before = 0, after = 0;
  // Goes from the highest byte down, so the lowest address ends up in the low byte: bytes 34 12 in
  // memory give 0x1234. The test lowers `i` first, so the body starts at changedEnd - 1.
  for (uint64_t i = changedEnd; i-- > firstChanged;) {
    before = (before << 8) | old(i);
    after = (after << 8) | mem.data()[i];
  }
  // WatchedWrite looks the breakpoint up again and finds the same one, since no lower id covers a
  // changed byte. Its rule of one hit per instruction thus holds for system calls too.
  WatchedWrite(p_, static_cast<uint32_t>(firstChanged), static_cast<uint32_t>(changedEnd - firstChanged), before, after);
}

}  // namespace zavik
