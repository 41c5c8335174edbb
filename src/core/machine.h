// The guest machine: registers, flags, the two memory arrays, the run counters and the
// per-instruction decoding state of the execution loop.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "core/fpu/fpu_state.h"
#include "core/profile.h"
#include "core/register_names.h"

namespace zavik {

class Archive;

// Register numbers (x86 numbering); their names are in core/register_names.h.
enum Reg : int { EAX = 0, ECX, EDX, EBX, ESP, EBP, ESI, EDI };
// Segment register numbers (x86 numbering).
enum Seg : int { ES = 0, CS, SS, DS, FS, GS };

// EFLAGS bits the machine reads or writes.
inline constexpr uint32_t CF = 0x1;
inline constexpr uint32_t PF = 0x4;
inline constexpr uint32_t AF = 0x10;
inline constexpr uint32_t ZF = 0x40;
inline constexpr uint32_t SF = 0x80;
inline constexpr uint32_t IF = 0x200;
inline constexpr uint32_t DF = 0x400;
inline constexpr uint32_t OF = 0x800;

inline constexpr uint32_t InitialEflags = 0x7202;
inline constexpr int DefaultTickBudget = 5000;
// The most instructions one tick may run (a budget of "max"): a tick that runs until the
// guest waits still ends after this many, so that the host gets its turn.
inline constexpr int MaxTickBudget = 1 << 24;
inline constexpr int InstrBytesLength = 11;

// The mark a cache of decoded code puts on the code memory it decoded. Any copy, move or
// reassignment of the memory clears it, so that the cache sees new code as new.
struct DecodeStamp {
  uint64_t value = 0;
  DecodeStamp() = default;
  DecodeStamp(const DecodeStamp& /*other*/) {}
  DecodeStamp& operator=(const DecodeStamp& /*other*/) {
    value = 0;
    return *this;
  }
};

// Guest memory. `size` is the guest-visible length; the vector carries `Slack` zero bytes
// more, so that an instruction fetch near the end can copy a whole window of bytes and
// still read zeros past the end. Nothing may hold a pointer into it across a yield: a
// reload replaces it.
//
// [writeBase, writeBase + writeSize) is the window the instruction handlers' direct write
// paths may store into (core/access.h): the whole array, or, while writes to
// [watchBegin, watchEnd) are watched, the larger of the two stretches beside that range,
// so that only writes elsewhere take the memory rules, which report the watched ones.
// [0, readSize) is the window of the direct read paths: the whole array, or, while reads of
// [readWatchBegin, readWatchEnd) are watched, what lies below that range, so that the
// direct reads make the one comparison they would make against the size, and only those
// at or above the range take the memory rules, which report the watched ones. The write
// window also keeps clear of the read-watched range: a read-modify-write store reads first.
struct GuestMemory {
  static constexpr uint32_t Slack = 16;
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  uint32_t writeBase = 0;
  uint32_t writeSize = 0;
  bool writesWatched = false;
  uint64_t watchBegin = 0;
  uint64_t watchEnd = 0;
  uint32_t readSize = 0;
  bool readsWatched = false;
  uint64_t readWatchBegin = 0;
  uint64_t readWatchEnd = 0;
  DecodeStamp decoded;

  void Assign(const uint8_t* data, uint32_t length) {
    decoded = {};
    bytes.assign(static_cast<size_t>(length) + Slack, 0);
    std::copy(data, data + length, bytes.begin());
    Sized(length);
  }
  void Zeroed(uint32_t length) {
    decoded = {};
    bytes.assign(static_cast<size_t>(length) + Slack, 0);
    Sized(length);
  }
  // Writes to [begin, end) are watched while `on`.
  void WatchWrites(bool on, uint64_t begin, uint64_t end) {
    if (on == writesWatched && begin == watchBegin && end == watchEnd) return;
    writesWatched = on;
    watchBegin = begin;
    watchEnd = end;
    PlaceWriteWindow();
  }
  // Reads of [begin, end) are watched while `on`.
  void WatchReads(bool on, uint64_t begin, uint64_t end) {
    if (on == readsWatched && begin == readWatchBegin && end == readWatchEnd) return;
    readsWatched = on;
    readWatchBegin = begin;
    readWatchEnd = end;
    PlaceWriteWindow();
  }
  void Sized(uint32_t length) {
    size = length;
    PlaceWriteWindow();
  }
  // True when a direct store of `length` bytes at `offset` lies in the write window (an
  // offset below the window wraps to a huge distance from its base).
  bool DirectWritable(int32_t offset, uint32_t length) const {
    return static_cast<uint64_t>(static_cast<uint32_t>(offset) - writeBase) + length <= writeSize;
  }
  // The same for a direct load from the read window (a negative offset is a huge one).
  bool DirectReadable(int32_t offset, uint32_t length) const {
    return static_cast<uint64_t>(static_cast<uint32_t>(offset)) + length <= readSize;
  }
  uint8_t* data() { return bytes.data(); }
  const uint8_t* data() const { return bytes.data(); }
  // Places both windows (the read window's limit and the write window).
  void PlaceWriteWindow() {
    readSize = readsWatched ? static_cast<uint32_t>(std::min<uint64_t>(readWatchBegin, size)) : size;
    // Stores keep clear of both ranges: the bounds of the two.
    const bool both = writesWatched && readsWatched;
    const uint64_t begin = both ? std::min(watchBegin, readWatchBegin) : writesWatched ? watchBegin : readWatchBegin;
    const uint64_t end = both ? std::max(watchEnd, readWatchEnd) : writesWatched ? watchEnd : readWatchEnd;
    PlaceWindow(writesWatched || readsWatched, begin, end, writeBase, writeSize);
  }
  // The window beside [begin, end) while `watched`, else the whole array: the larger of
  // the stretches below and above the range.
  void PlaceWindow(bool watched, uint64_t begin, uint64_t end, uint32_t& base, uint32_t& length) const {
    base = 0;
    length = size;
    if (!watched) return;
    const auto below = static_cast<uint32_t>(std::min<uint64_t>(begin, size));
    const auto above = static_cast<uint32_t>(std::clamp<uint64_t>(end, below, size));
    if (below >= size - above) {
      length = below;
    } else {
      base = above;
      length = size - above;
    }
  }
  // True when a write of `length` bytes at `offset` may touch the watched range.
  bool MayWatch(uint32_t offset, uint32_t length) const {
    return offset < watchEnd && uint64_t{offset} + length > watchBegin;
  }
  // True when a read of `length` bytes at `offset` may touch the read-watched range.
  bool MayWatchRead(uint32_t offset, uint32_t length) const {
    return readsWatched && offset < readWatchEnd && uint64_t{offset} + length > readWatchBegin;
  }
  // True when [offset, offset + length) lies inside the array (offset as unsigned).
  bool Contains(int64_t offset, int64_t length) const {
    return offset >= 0 && length >= 0 && offset + length <= static_cast<int64_t>(size);
  }

  // The saved memory: its size and its bytes. A memory keeps its size: reading one of
  // another size fails (a state holds the data memory, whose size is the image's).
  void Serialize(Archive& ar);
};

struct Machine {
  std::array<int32_t, 8> Regs{};
  std::array<int32_t, 6> SegRegs{};
  uint32_t EIP = 0;
  uint32_t EFLAGS = InitialEflags;
  GuestMemory CodeMemory;
  GuestMemory DataMemory;
  uint32_t InstrStart = 0;
  int32_t InstrCount = 0;
  // The instructions run since loading as a 64-bit number: its low 32 bits are always
  // InstrCount's. The session adds what each run of the loop counted (the loop itself
  // counts InstrCount only).
  uint64_t InstrTotal = 0;
  std::array<uint32_t, 128> EipTrace{};
  int EipTraceNext = 0;
  // The x87 unit of a profile image (core/fpu/); a legacy image never reaches it.
  fpu::FpuState Fpu;

  // The rule set the image runs by (core/profile.h), set by the loader; the Cpu's handler
  // tables follow it (SelectProfile, core/decoder.h). For the 80386 profile: the flat
  // address at which the data image starts, and the stack's lower end (the end of .bss),
  // below which no push writes. Both 0 for a legacy image.
  Profile profile = Profile::Legacy;
  uint32_t DataBase = 0;
  uint32_t StackLimit = 0;

  // Execution loop state.
  int TickBudget = DefaultTickBudget;
  std::array<uint8_t, InstrBytesLength + 5> InstrBytes{};
  int SegOverride = 0;
  int OpSizePrefix = 0;
  int AddrSizePrefix = 0;
  int RepPrefix = 0;
  int PrefixLife = 0;
  // The first prefix byte of the instruction the active prefixes apply to.
  uint32_t PrefixStart = 0;
  // Set by an instruction that asks the loop to end the tick after it without counting it
  // (a jump to itself).
  bool EndTickAfterInstruction = false;
  // Set by the compressed-image stop: leave the loop at once, skipping the end-of-instruction step.
  bool LeaveLoopNow = false;
  // Set with either of the two above, and after every system call: the loop then looks at
  // all its stop conditions after this instruction (it looks at the toggles always).
  bool LoopAttention = false;
  // Set by a string instruction that met ECX = 0 under a repeat prefix: it did nothing, and
  // its end-of-instruction step clears the prefixes without counting ECX down.
  bool RepSkipped = false;

  // The saved machine: registers, flags, counters, the trace ring and the loop's decoding
  // state; not the memories (the code is the image, the data memory saves itself) nor
  // PrefixStart and LoopAttention. A loaded machine gets LoopAttention from its loader.
  void Serialize(Archive& ar);
  // The profile and its layout (a profile image's state only).
  void SerializeProfile(Archive& ar);
  // The instruction total (a state whose total has grown past 32 bits only).
  void SerializeTotal(Archive& ar);
};

// The address of the running instruction as written: its first prefix byte while its
// prefixes apply (PrefixLife 1), else InstrStart. Each prefix byte runs as an instruction
// of its own, and a repetition restarts at the opcode.
inline uint32_t InstructionAddress(const Machine& m) { return m.PrefixLife == 1 ? m.PrefixStart : m.InstrStart; }

// The memory a flat address of a profile image names (docs/profiles.md): code memory below
// DataBase, data memory from it. For the debugger and DWARF addresses; the instructions
// reach memory through their selectors.
inline const GuestMemory& FlatMemory(const Machine& m, uint32_t address) {
  return address < m.DataBase ? m.CodeMemory : m.DataMemory;
}

// The general registers as unsigned 32-bit values (guest arithmetic wraps modulo 2^32).
inline uint32_t Reg32(const Machine& m, int r) { return static_cast<uint32_t>(m.Regs[r]); }
inline void SetReg32(Machine& m, int r, uint32_t v) { m.Regs[r] = static_cast<int32_t>(v); }

}  // namespace zavik
