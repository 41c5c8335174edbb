#include "debugger/breakpoints.h"

#include <algorithm>
#include <cstring>

#include "console/console.h"
#include "console/format.h"
#include "console/system.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/machine.h"

namespace zavik {

namespace {

bool Overlaps(const Breakpoint& b, uint32_t offset, uint32_t length) {
  const uint64_t begin = b.address;
  const uint64_t end = begin + b.length;
  return offset < end && uint64_t{offset} + length > begin;
}

void LogHit(System& p, const BreakHit& hit) {
  std::string entry = std::string("BREAK ") + BreakKindName(hit.kind) + " " + Hex(hit.address, 8);
  if (!hit.where.empty()) entry += " " + hit.where;
  p.con.Log.Prepend(entry);
}

// Counts the hit, removes a one-shot breakpoint, and keeps, logs and pauses.
void Take(System& p, Breakpoint& b, BreakHit hit) {
  ++b.hits;
  hit.id = b.id;
  hit.where = p.dbg.symbols.Describe(hit.address);
  hit.instrCount = p.cpu.InstrCount;
  if (b.oneShot) p.dbg.Remove(b.id);
  LogHit(p, hit);
  p.dbg.Record(std::move(hit));
  p.cpu.RequestStop(StopCause::Breakpoint);
}

// The first enabled watchpoint over [offset, offset + length), or nullptr.
Breakpoint* WatchOver(Breakpoints& dbg, uint32_t offset, uint32_t length) {
  for (const Breakpoint& b : dbg.List())
    if (b.kind == BreakKind::Watch && b.enabled && Overlaps(b, offset, length)) return dbg.FindMutable(b.id);
  return nullptr;
}

bool SameInstruction(const System& p, const BreakHit& hit) {
  return hit.instrCount == p.cpu.InstrCount && hit.address == InstructionAddress(p.cpu);
}

// True when the last hit is a store of the running instruction that this one continues
// (the next bytes, four at most): the bytes join it.
bool ContinuesHit(const System& p, const BreakHit& hit, uint32_t offset, uint32_t length) {
  return hit.kind == BreakKind::Watch && SameInstruction(p, hit) &&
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
  b.id = nextId_++;
  list_.push_back(b);
  Rebuild();
  return b.id;
}

int Breakpoints::AddCode(uint32_t eip, bool oneShot) {
  return Add({.kind = BreakKind::Code, .address = eip, .oneShot = oneShot});
}

int Breakpoints::AddApi(uint32_t code, bool oneShot) {
  return Add({.kind = BreakKind::Api, .address = code, .oneShot = oneShot});
}

int Breakpoints::AddWatch(uint32_t offset, uint32_t length, bool oneShot) {
  if (length == 0) return 0;
  return Add({.kind = BreakKind::Watch, .address = offset, .length = length, .oneShot = oneShot});
}

bool Breakpoints::Remove(int id) {
  const auto at = std::find_if(list_.begin(), list_.end(), [id](const Breakpoint& b) { return b.id == id; });
  if (at == list_.end()) return false;
  list_.erase(at);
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

const Breakpoint* Breakpoints::Find(int id) const {
  for (const Breakpoint& b : list_)
    if (b.id == id) return &b;
  return nullptr;
}

Breakpoint* Breakpoints::FindMutable(int id) {
  for (Breakpoint& b : list_)
    if (b.id == id) return &b;
  return nullptr;
}

const Breakpoint* Breakpoints::CodeBreakAt(uint32_t eip) const {
  for (const Breakpoint& b : list_)
    if (b.kind == BreakKind::Code && b.enabled && b.address == eip) return &b;
  return nullptr;
}

// Counts the enabled breakpoints of each kind, bounds the watched ranges, and arms the
// Cpu with the code addresses and that bound.
void Breakpoints::Rebuild() {
  codeEnabled_ = apiEnabled_ = watchEnabled_ = 0;
  watchBegin_ = ~uint64_t{0};
  watchEnd_ = 0;
  std::vector<uint32_t> code;
  for (const Breakpoint& b : list_) {
    if (!b.enabled) continue;
    if (b.kind == BreakKind::Api) ++apiEnabled_;
    if (b.kind == BreakKind::Watch) {
      ++watchEnabled_;
      watchBegin_ = std::min<uint64_t>(watchBegin_, b.address);
      watchEnd_ = std::max<uint64_t>(watchEnd_, uint64_t{b.address} + b.length);
    }
    if (b.kind != BreakKind::Code) continue;
    ++codeEnabled_;
    code.push_back(b.address);
  }
  if (cpu == nullptr) return;
  cpu->codeMarks.Assign(code);
  cpu->WatchWrites(Watching(), watchBegin_, watchEnd_);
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

void ApiBreakCheck(System& p, uint32_t code, uint32_t entry) {
  if (!p.dbg.HasApiBreaks()) return;
  for (const Breakpoint& b : p.dbg.List()) {
    if (b.kind != BreakKind::Api || !b.enabled || b.address != code) continue;
    BreakHit hit;
    hit.kind = BreakKind::Api;
    hit.address = p.cpu.InstrStart;
    hit.code = code;
    hit.entry = entry;
    Take(p, *p.dbg.FindMutable(b.id), std::move(hit));
    return;
  }
}

void WatchedWrite(System& p, uint32_t offset, uint32_t length, uint32_t before, uint32_t after) {
  Breakpoints& dbg = p.dbg;
  if (!dbg.Watching() || dbg.inService) return;
  Breakpoint* b = WatchOver(dbg, offset, length);
  if (b == nullptr) return;
  std::optional<BreakHit>& last = dbg.MutableHit();
  if (last && ContinuesHit(p, *last, offset, length)) {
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
  Take(p, *b, std::move(hit));
}

ServiceWriteWatch::ServiceWriteWatch(System& p) : p_(p) {
  const GuestMemory& mem = p.cpu.DataMemory;
  for (const Breakpoint& b : p.dbg.List()) {
    if (b.kind != BreakKind::Watch || !b.enabled || b.address >= mem.size) continue;
    const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(b.length, mem.size - b.address));
    copies_.push_back({b.address, std::vector<uint8_t>(mem.data() + b.address, mem.data() + b.address + length)});
  }
  p.dbg.inService = true;
}

ServiceWriteWatch::~ServiceWriteWatch() { p_.dbg.inService = false; }

// The first changed byte of the copied ranges, and up to three more changed bytes that
// follow it inside the same range, make the reported write.
void ServiceWriteWatch::Report() {
  p_.dbg.inService = false;
  const GuestMemory& mem = p_.cpu.DataMemory;
  for (const Copy& c : copies_) {
    if (uint64_t{c.offset} + c.bytes.size() > mem.size) continue;
    const uint8_t* now = mem.data() + c.offset;
    size_t first = 0;
    while (first < c.bytes.size() && c.bytes[first] == now[first]) ++first;
    if (first == c.bytes.size()) continue;
    size_t end = first;
    while (end < c.bytes.size() && end - first < 4 && c.bytes[end] != now[end]) ++end;
    uint32_t before = 0, after = 0;
    for (size_t i = end; i-- > first;) {
      before = (before << 8) | c.bytes[i];
      after = (after << 8) | now[i];
    }
    WatchedWrite(p_, static_cast<uint32_t>(c.offset + first), static_cast<uint32_t>(end - first), before, after);
    return;
  }
}

}  // namespace zavik
