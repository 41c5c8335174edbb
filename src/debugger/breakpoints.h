// The breakpoint engine: breakpoints at code addresses, on system-call command codes, and
// watchpoints on ranges of data memory, kept apart from the console's toggles. A hit
// pauses the player as the console's "emu" toggle does, logs one entry
// "BREAK <kind> <address> <symbol+offset>" and is kept as the last hit, for a front end to
// show or to stop on. This holds only the state and the checks; the prompts, options and
// panels that set breakpoints are built on top of it.
//
// Where the checks run:
// - code: the breakpoints mark their addresses in the Cpu's code marks, which the
//   execution loop looks at before it fetches each instruction, and only while an enabled
//   code breakpoint exists (the loop switches to that form when one is added). The instruction at the address has not run at the hit.
//   When the player goes on after a pause, the instruction it paused at runs first without
//   hitting again, so "continue" and "step" move on from a breakpoint.
// - api: the gate's dispatcher asks before each command of a list runs. The hit is taken
//   there; the list then runs on and the player pauses after the system call, as the "API"
//   toggle pauses it.
// - watch: while an enabled watchpoint exists, every guest write that comes near the
//   watched ranges takes the memory rules' path (core/memory.cpp; the direct write paths
//   keep to the larger stretch of data memory beside [WatchBegin(), WatchEnd())), which
//   reports each store into a watched range: the address
//   and the old and new value (up to four bytes of one instruction's contiguous store), and
//   the address of the instruction that wrote. Writes that the system services make
//   during a system call are found by comparing the watched bytes before and after it;
//   they are reported with the gate call as the writer. The player pauses after the
//   instruction that wrote.
// - read watch (and access watch, which also takes the writes): while one is enabled, the
//   direct read paths keep to the data memory below the read-watched ranges (core/access.h),
//   and the loads at or above it take the memory rules, which report each load of the
//   instruction handlers into a watched range. The system calls' own reads are not watched.
//
// Addresses are guest offsets: code addresses are EIP values, watch ranges offsets into
// DataMemory. Resolving a symbol to an address is the caller's part (ParseAddress with
// `symbols`); the hits name their address through `symbols`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "debugger/source_lines.h"
#include "debugger/symbols.h"

namespace zavik {

struct Cpu;
struct System;

enum class BreakKind { Code, Api, Watch };
// What of a watched range stops the run: stores, loads by the instructions, or both.
enum class WatchAccess { Write, Read, Both };
inline bool WatchesWrites(WatchAccess a) { return a != WatchAccess::Read; }
inline bool WatchesReads(WatchAccess a) { return a != WatchAccess::Write; }

// "code", "api" or "watch".
const char* BreakKindName(BreakKind kind);

struct Breakpoint {
  int id = 0;
  BreakKind kind = BreakKind::Code;
  // Code: the EIP; api: the command code; watch: the first offset of the range.
  uint32_t address = 0;
  // Watch: the length of the range in bytes (at least 1); 1 otherwise.
  uint32_t length = 1;
  bool enabled = true;
  // Removed at its first hit (step over, run to cursor).
  bool oneShot = false;
  // The player's own stop (a step over's or a run to's target): its hit is not logged.
  bool silent = false;
  // Hits since it was set.
  uint32_t hits = 0;
  // Watch: what of the range it watches.
  WatchAccess access = WatchAccess::Write;
};

struct BreakHit {
  BreakKind kind = BreakKind::Code;
  int id = 0;            // the breakpoint that hit (it may be gone: one-shot)
  uint32_t address = 0;  // code: the breakpoint's EIP; api: the gate call; watch: the writer
  std::string where;     // "symbol+offset" of address, or "" without symbols
  std::string line;      // "file:line" of address, or "" without source lines
  uint32_t code = 0;       // api: the command code
  uint32_t entry = 0;      // api: the offset of the command's entry in the list (DS:EBX)
  uint32_t writeAddress = 0;  // watch: the first byte written (read, for a load)
  uint32_t writeLength = 0;   // watch: bytes written or read (1 to 4)
  bool read = false;          // watch: the hit is a load (the old and new value are 0)
  WatchAccess access = WatchAccess::Write;  // watch: what the watchpoint watches
  uint32_t oldValue = 0;      // watch: the bytes before and after, little-endian
  uint32_t newValue = 0;
  int32_t instrCount = 0;  // InstrCount at the hit
};

class Breakpoints {
 public:
  // Each returns the new breakpoint's id (from 1 up, never reused within a run of the
  // program), or 0 when refused (a watch of length 0).
  int AddCode(uint32_t eip, bool oneShot = false);
  int AddApi(uint32_t code, bool oneShot = false);
  int AddWatch(uint32_t offset, uint32_t length, bool oneShot = false, WatchAccess access = WatchAccess::Write);
  // A one-shot code breakpoint of run control's own (a step over, a run to): silent.
  int AddTarget(uint32_t eip);
  // False when there is no breakpoint with that id.
  bool Remove(int id);
  bool Enable(int id, bool on);
  void Clear();
  // Switches every breakpoint the user set on or off at once (the Cpu armed once).
  void EnableAll(bool on);
  // Removes the one-shot breakpoints, as a front end does when a stop came elsewhere.
  void RemoveOneShots();
  // A watchpoint set before the guest's first system call waits for it, switched off till
  // then: the SDK's start-up copies the data image into data memory before that call, and
  // the copy would hit every watch on initialised data. Hold does so for `id` (true) when
  // that call has not come yet; the first command of the first call releases them.
  bool HoldUntilFirstCall(int id);
  bool Holding() const { return !held_.empty(); }
  void ReleaseHeld();

  const std::vector<Breakpoint>& List() const { return list_; }
  const Breakpoint* Find(int id) const;

  // The last hit since ForgetHit, if any.
  const std::optional<BreakHit>& LastHit() const { return lastHit_; }
  void ForgetHit() { lastHit_.reset(); }
  // Counts every hit; a front end compares it to see a new one.
  uint64_t HitSerial() const { return hitSerial_; }

  // The guest's symbols, loaded by the front end (SymbolTable::Load); a hit's `where` and
  // its log entry name the code address through them.
  SymbolTable symbols;
  // The source lines of the guest (its .elf beside the image, with DWARF): a hit's
  // `line` and its log entry name "file:line".
  SourceLines lines;
  // The Cpu that the breakpoints arm: its code marks and watched range follow every
  // change (none: the breakpoints are only kept).
  Cpu* cpu = nullptr;

  // What the checks read.
  bool HasCodeBreaks() const { return codeEnabled_ > 0; }
  bool HasApiBreaks() const { return apiEnabled_ > 0; }
  // Watches of stores (and of both), which the memory rules and the system calls report.
  bool Watching() const { return watchEnabled_ > 0; }
  // Watches of loads (and of both), in [ReadWatchBegin(), ReadWatchEnd()).
  bool WatchingReads() const { return readEnabled_ > 0; }
  uint64_t ReadWatchBegin() const { return readBegin_; }
  uint64_t ReadWatchEnd() const { return readEnd_; }
  // The first enabled watchpoint of loads over any byte of [offset, offset + length).
  Breakpoint* ReadWatchOver(uint32_t offset, uint32_t length);
  // True when a write of `length` bytes at `offset` may touch a watched range (the
  // bounds of all of them).
  // The watched ranges lie in [WatchBegin(), WatchEnd()).
  uint64_t WatchBegin() const { return watchBegin_; }
  uint64_t WatchEnd() const { return watchEnd_; }
  bool MayWatch(uint32_t offset, uint32_t length) const {
    return offset < watchEnd_ && uint64_t{offset} + length > watchBegin_;
  }
  // The enabled code breakpoint at eip, or nullptr (the first set, when several are).
  const Breakpoint* CodeBreakAt(uint32_t eip) const;
  // The enabled command-code breakpoint for `code`, or nullptr (the first set).
  const Breakpoint* ApiBreakFor(uint32_t code) const;

  // A stretch of data memory that the same enabled watchpoints cover: `id` is the first
  // set of them. The stretches are sorted, do not overlap, and leave out what no
  // watchpoint covers.
  struct WatchSpan {
    uint64_t begin = 0, end = 0;
    int id = 0;
  };
  const std::vector<WatchSpan>& WatchSpans();
  // The stretches joined where less than a page lies between them: what a system call's
  // comparison copies, a few large pieces rather than many small ones.
  struct WatchRun {
    uint64_t begin = 0, end = 0;
  };
  const std::vector<WatchRun>& WatchRuns();
  // The first enabled watchpoint set over any byte of [offset, offset + length), or
  // nullptr.
  Breakpoint* WatchOver(uint32_t offset, uint64_t length);
  // Where ServiceWriteWatch keeps its copy between calls, so the calls allocate nothing.
  std::vector<uint8_t>& ServiceCopy() { return serviceCopy_; }

  // While one lives, the Cpu is armed only once, at its end: many breakpoints set
  // together (the command line's) then cost one arming, not one each.
  class ArmOnce {
   public:
    explicit ArmOnce(Breakpoints& b) : b_(b) { ++b_.armHeld_; }
    ~ArmOnce() {
      if (--b_.armHeld_ > 0) return;
      b_.ArmCode();
      b_.ArmWatch();
    }
    ArmOnce(const ArmOnce&) = delete;
    ArmOnce& operator=(const ArmOnce&) = delete;

   private:
    Breakpoints& b_;
  };

  // Used by the checks below.
  Breakpoint* FindMutable(int id);
  void Record(BreakHit hit) {
    lastHit_ = std::move(hit);
    ++hitSerial_;
  }
  std::optional<BreakHit>& MutableHit() { return lastHit_; }
  // True while a system call runs under ServiceWriteWatch: the memory rules then leave
  // the watched writes to its comparison.
  bool inService = false;

 private:
  int Add(Breakpoint b);
  // Takes an enabled breakpoint into the counts and lookups.
  void Index(const Breakpoint& b);
  void Rebuild();
  void ArmCode();
  void ArmWatch();

  // In the order set, which is the order of the ids.
  std::vector<Breakpoint> list_;
  // The enabled breakpoints: code address or command code to the first id set there, the
  // code addresses (once each) for the Cpu's marks, and the watched stretches (made again
  // when first asked for after a change).
  std::unordered_map<uint32_t, int> codeAt_;
  std::unordered_map<uint32_t, int> apiAt_;
  std::vector<uint32_t> codeAddresses_;
  std::vector<WatchSpan> watchSpans_;
  std::vector<WatchRun> watchRuns_;
  bool spansStale_ = false;
  std::vector<uint8_t> serviceCopy_;
  int armHeld_ = 0;
  int nextId_ = 1;
  int codeEnabled_ = 0;
  int apiEnabled_ = 0;
  int watchEnabled_ = 0;
  uint64_t watchBegin_ = 0;
  uint64_t watchEnd_ = 0;
  int readEnabled_ = 0;
  uint64_t readBegin_ = ~uint64_t{0};
  uint64_t readEnd_ = 0;
  std::optional<BreakHit> lastHit_;
  uint64_t hitSerial_ = 0;
  std::vector<int> held_;
  bool firstCallCame_ = false;
};

// The checks, called from the execution loop, the dispatcher and the memory rules.

// A code breakpoint at eip: records the hit, logs it and pauses; removes a one-shot one.
// Returns false when none is enabled there (an address past the marks).
bool CodeBreakHit(System& p, uint32_t eip);
// Before the command `code` of an API gate list runs; `entry` is the offset of its entry.
void ApiBreakCheck(System& p, uint32_t code, uint32_t entry);
// A store of `length` (1 to 4) bytes at `offset` of DataMemory by the running
// instruction: `before` and `after` are the bytes, little-endian.
void WatchedWrite(System& p, uint32_t offset, uint32_t length, uint32_t before, uint32_t after);
// A load of `length` (1 to 4) bytes at `offset` of DataMemory by the running instruction.
void WatchedRead(System& p, uint32_t offset, uint32_t length);

// Around a system call while watchpoints are set: copies the watched bytes (each byte
// once, however many ranges cover it), and Report compares them after the call and
// reports a write by the gate call into the first set of the watchpoints over a changed
// byte. The memory rules' own reports are held back while it lives.
class ServiceWriteWatch {
 public:
  explicit ServiceWriteWatch(System& p);
  ~ServiceWriteWatch();
  ServiceWriteWatch(const ServiceWriteWatch&) = delete;
  ServiceWriteWatch& operator=(const ServiceWriteWatch&) = delete;
  void Report();

 private:
  System& p_;
  // The data memory's size at the copy: the runs were copied end to end into
  // ServiceCopy(), each cut at that size.
  uint64_t memorySize_ = 0;
};

}  // namespace zavik
