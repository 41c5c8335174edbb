#include "host/headless/runner_trace.h"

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

// The names of the changed registers: "EAX=", "ES=", ...
const std::array<std::string, 8>& RegisterLabels() {
  static const std::array<std::string, 8> labels = [] {
    std::array<std::string, 8> l;
    for (size_t r = 0; r < l.size(); ++r) l[r] = UpperName(Reg32Names[r]) + "=";
    return l;
  }();
  return labels;
}

const std::array<std::string, 6>& SegmentLabels() {
  static const std::array<std::string, 6> labels = [] {
    std::array<std::string, 6> l;
    for (size_t s = 0; s < l.size(); ++s) l[s] = UpperName(SegmentNames[s]) + "=";
    return l;
  }();
  return labels;
}

// Upper-case hexadecimal of the low `digits` digits of `value`, as Hex writes it.
void AppendHex(std::string& out, uint32_t value, int digits) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  char buf[8];
  for (int i = digits - 1; i >= 0; --i, value >>= 4) buf[i] = Digits[value & 0xF];
  out.append(buf, static_cast<size_t>(digits));
}

// The list of changes after the line's columns: " ; " before the first, a space between.
class Changes {
 public:
  explicit Changes(std::string& out) : out_(out) {}
  std::string& Next() {
    out_ += any_ ? " " : " ; ";
    any_ = true;
    return out_;
  }

 private:
  std::string& out_;
  bool any_ = false;
};

}  // namespace

InstructionTrace::~InstructionTrace() { Flush(); }

std::string InstructionTrace::Open(const std::string& path, long limit) {
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) return "cannot write the trace " + path;
  limit_ = limit;
  text_.reserve(WriteSize + 1024);
  SetTick(0);
  return "";
}

void InstructionTrace::SetTick(long tick) { tickText_ = DecPadded(tick, 6) + " "; }

void InstructionTrace::Flush() {
  if (!out_.is_open() || text_.empty()) return;
  out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
  out_.flush();
  text_.clear();
}

void InstructionTrace::Take(const System& p, Snapshot& s) {
  const Cpu& m = p.cpu;
  s.regs = m.Regs;
  std::copy(m.SegRegs.begin(), m.SegRegs.end(), s.segs.begin());
  s.eflags = m.EFLAGS;
  s.eip = m.EIP;
  s.x87 = {m.Fpu.Top(), m.Fpu.St(0), m.Fpu.Empty(0), m.Fpu.status, m.Fpu.control};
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
    text_ += "trace: the limit of " + std::to_string(limit_) + " lines is reached\n";
    Flush();
  } else if (text_.size() >= WriteSize) {
    Flush();
  }
}

void InstructionTrace::AppendLine(const System& p, const Snapshot& after) {
  text_ += tickText_;
  AppendHex(text_, static_cast<uint32_t>(before_.segs[CS]), 4);
  text_ += ':';
  AppendHex(text_, before_.eip, 8);
  text_ += ' ';
  columns_.Append(text_, p, before_.eip);
  AppendChanges(after);
  text_ += '\n';
}

// What an instruction changed: the general registers, the segment registers, EFLAGS, and
// of the x87 unit TOP, ST(0) (its raw bits, or "empty"), the status and control words.
void InstructionTrace::AppendChanges(const Snapshot& after) {
  Changes changes(text_);
  for (size_t r = 0; r < after.regs.size(); ++r)
    if (after.regs[r] != before_.regs[r])
      AppendHex(changes.Next() += RegisterLabels()[r], static_cast<uint32_t>(after.regs[r]), 8);
  for (size_t s = 0; s < after.segs.size(); ++s)
    if (after.segs[s] != before_.segs[s])
      AppendHex(changes.Next() += SegmentLabels()[s], static_cast<uint32_t>(after.segs[s]), 4);
  if (after.eflags != before_.eflags) AppendHex(changes.Next() += "EFLAGS=", after.eflags, 8);
  const X87View& was = before_.x87;
  const X87View& now = after.x87;
  if (now.top != was.top) changes.Next() += "TOP=" + std::to_string(now.top);
  if (now.st0 != was.st0 || now.st0Empty != was.st0Empty)
    changes.Next() += "ST0=" + (now.st0Empty ? std::string("empty") : fpu::RawHex(now.st0));
  if (now.status != was.status) AppendHex(changes.Next() += "FSW=", now.status, 4);
  if (now.control != was.control) AppendHex(changes.Next() += "FCW=", now.control, 4);
}

}  // namespace zavik
