#include "host/headless/runner_trace.h"

#include <bit>
#include <cstring>
#include <string_view>

#include "console/format.h"
#include "console/system.h"
#include "core/cpu.h"
#include "core/disasm.h"
#include "core/fpu/describe.h"
#include "core/machine.h"
#include "core/register_names.h"

namespace zavik {

namespace {

// Lines are written to the file once this much has gathered.
constexpr size_t WriteSize = size_t{1} << 16;
// The most a line takes besides its symbol and code columns: the tick, CS:EIP and every
// change at once (8 registers, 6 segments, EFLAGS and the x87 items).
constexpr size_t LineRoom = 320;

// "EAX=", ... and "ES=", ...: the labels of the changed registers.
template <size_t N>
std::array<std::string, N> Labels(const std::array<const char*, N>& names) {
  std::array<std::string, N> l;
  for (size_t r = 0; r < N; ++r) l[r] = UpperName(names[r]) + "=";
  return l;
}

const std::array<std::string, 8>& RegisterLabels() {
  static const std::array<std::string, 8> labels = Labels(Reg32Names);
  return labels;
}

const std::array<std::string, 6>& SegmentLabels() {
  static const std::array<std::string, 6> labels = Labels(SegmentNames);
  return labels;
}

char* Put(char* at, std::string_view s) {
  std::memcpy(at, s.data(), s.size());
  return at + s.size();
}

// Upper-case hexadecimal of the low `Digits` digits of `value`, as Hex writes it.
template <int Digits>
char* PutHex(char* at, uint32_t value) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  for (int i = Digits - 1; i >= 0; --i, value >>= 4) at[i] = Hex[value & 0xF];
  return at + Digits;
}

// The list of changes after the line's columns: " ; " before the first, a space between.
class Changes {
 public:
  explicit Changes(char* at) : at_(at) {}
  char* Next(std::string_view label) {
    at_ = Put(at_, any_ ? " " : " ; ");
    any_ = true;
    return Put(at_, label);
  }
  void Done(char* at) { at_ = at; }
  char* End() const { return at_; }

 private:
  char* at_;
  bool any_ = false;
};

}  // namespace

InstructionTrace::~InstructionTrace() { Flush(); }

std::string InstructionTrace::Open(const std::string& path, long limit) {
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) return "cannot write the trace " + path;
  limit_ = limit;
  text_.resize(WriteSize + LineRoom);
  SetTick(0);
  return "";
}

void InstructionTrace::SetTick(long tick) { tickText_ = DecPadded(tick, 6) + " "; }

void InstructionTrace::Flush() {
  if (!out_.is_open() || used_ == 0) return;
  out_.write(text_.data(), static_cast<std::streamsize>(used_));
  out_.flush();
  used_ = 0;
}

char* InstructionTrace::Room(size_t bytes) {
  if (used_ + bytes > text_.size()) Flush();
  if (bytes > text_.size()) text_.resize(bytes);
  return text_.data() + used_;
}

void InstructionTrace::Append(const std::string& text) {
  char* const end = Put(Room(text.size()), text);
  used_ = static_cast<size_t>(end - text_.data());
}

void InstructionTrace::Take(const System& p, Snapshot& s) {
  const Cpu& m = p.cpu;
  s.regs = m.Regs;
  s.segs = m.SegRegs;
  s.eflags = m.EFLAGS;
  s.eip = m.EIP;
  // Field by field: a whole view built aside and copied would be read back before its
  // parts are written out.
  s.x87.top = m.Fpu.Top();
  s.x87.st0 = m.Fpu.St(0);
  s.x87.st0Empty = m.Fpu.Empty(0);
  s.x87.status = m.Fpu.status;
  s.x87.control = m.Fpu.control;
}

void InstructionTrace::Before(const System& p) {
  if (!pending_) Take(p, before_);
}

void InstructionTrace::After(const System& p) {
  if (Full()) return;
  const uint32_t start = p.cpu.InstrStart;
  // A prefix that took effect leaves its life for the next instruction.
  if (start < p.cpu.CodeMemory.size && IsPrefixByte(p.cpu.CodeMemory.data()[start]) && p.cpu.PrefixLife == 1 &&
      !p.cpu.RepPrefix) {
    pending_ = true;
    return;
  }
  pending_ = false;
  Take(p, after_);
  AppendLine(p, after_);
  if (++lines_ == limit_) {
    Append("trace: the limit of " + std::to_string(limit_) + " lines is reached\n");
    Flush();
  } else if (used_ >= WriteSize) {
    Flush();
  }
}

// "000012 0007:0000002E main+0x3        B8 01 00 00 00        mov eax, 0x1 ; EAX=00000001"
void InstructionTrace::AppendLine(const System& p, const Snapshot& after) {
  const std::string& name = columns_.NameText(p, before_.eip);
  const std::string& code = columns_.CodeText(p, before_.eip);
  char* at = Room(tickText_.size() + name.size() + code.size() + LineRoom);
  at = Put(at, tickText_);
  at = PutHex<4>(at, static_cast<uint32_t>(before_.segs[CS]));
  *at++ = ':';
  at = PutHex<8>(at, before_.eip);
  *at++ = ' ';
  at = Put(at, name);
  at = Put(at, code);
  at = AppendChanges(at, after);
  *at++ = '\n';
  used_ = static_cast<size_t>(at - text_.data());
}

// The registers of `now` that differ from `was`, a bit each.
template <size_t N>
unsigned Changed(const std::array<int32_t, N>& was, const std::array<int32_t, N>& now) {
  unsigned mask = 0;
  for (size_t i = 0; i < N; ++i) mask |= unsigned{was[i] != now[i]} << i;
  return mask;
}

// What an instruction changed: the general registers, the segment registers, EFLAGS, and
// of the x87 unit TOP, ST(0) (its raw bits, or "empty"), the status and control words.
char* InstructionTrace::AppendChanges(char* at, const Snapshot& after) const {
  Changes changes(at);
  for (unsigned m = Changed(before_.regs, after.regs); m != 0; m &= m - 1) {
    const auto r = static_cast<size_t>(std::countr_zero(m));
    changes.Done(PutHex<8>(changes.Next(RegisterLabels()[r]), static_cast<uint32_t>(after.regs[r])));
  }
  for (unsigned m = Changed(before_.segs, after.segs); m != 0; m &= m - 1) {
    const auto s = static_cast<size_t>(std::countr_zero(m));
    changes.Done(PutHex<4>(changes.Next(SegmentLabels()[s]), static_cast<uint32_t>(after.segs[s])));
  }
  if (after.eflags != before_.eflags) changes.Done(PutHex<8>(changes.Next("EFLAGS="), after.eflags));
  const X87View& was = before_.x87;
  const X87View& now = after.x87;
  if (now == was) return changes.End();
  if (now.top != was.top) changes.Done(Put(changes.Next("TOP="), std::to_string(now.top)));
  if (now.st0 != was.st0 || now.st0Empty != was.st0Empty)
    changes.Done(Put(changes.Next("ST0="), now.st0Empty ? std::string("empty") : fpu::RawHex(now.st0)));
  if (now.status != was.status) changes.Done(PutHex<4>(changes.Next("FSW="), now.status));
  if (now.control != was.control) changes.Done(PutHex<4>(changes.Next("FCW="), now.control));
  return changes.End();
}

}  // namespace zavik
