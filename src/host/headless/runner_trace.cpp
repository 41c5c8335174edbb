#include "host/headless/runner_trace.h"

#include <span>

#include "console/format.h"
#include "console/system.h"
#include "core/cpu.h"
#include "core/disasm.h"
#include "core/machine.h"
#include "debugger/breakpoints.h"

namespace zavik {

namespace {


std::string Padded(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

}  // namespace

std::string InstructionTrace::Open(const std::string& path, long limit) {
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) return "cannot write the trace " + path;
  limit_ = limit;
  return "";
}

InstructionTrace::Snapshot InstructionTrace::Take(const System& p) {
  Snapshot s;
  s.regs = p.cpu.Regs;
  std::copy(p.cpu.SegRegs.begin(), p.cpu.SegRegs.end(), s.segs.begin());
  s.eflags = p.cpu.EFLAGS;
  s.eip = p.cpu.EIP;
  s.cs = static_cast<uint32_t>(p.cpu.SegRegs[CS]);
  return s;
}

void InstructionTrace::Before(const System& p) {
  if (!pending_) before_ = Take(p);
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
  out_ << Line(p, Take(p)) << '\n';
  if (++lines_ == limit_) {
    out_ << "trace: the limit of " << limit_ << " lines is reached\n";
    out_.flush();
  }
}

std::string InstructionTrace::Line(const System& p, const Snapshot& after) const {
  const std::span<const uint8_t> code(p.cpu.CodeMemory.data(), p.cpu.CodeMemory.size);
  const Disassembly d = Disassemble(code, before_.eip, p.cpu.profile);
  std::string line = DecPadded(tick_, 6) + " " + Hex(before_.cs, 4) + ":" + Hex(before_.eip, 8) + " " +
                     Padded(p.dbg.symbols.Describe(before_.eip), 20) + " " + Padded(d.BytesText(), 21) + " " +
                     d.text;
  std::string changed;
  for (int r = 0; r < 8; ++r)
    if (after.regs[r] != before_.regs[r])
      changed += std::string(changed.empty() ? "" : " ") + UpperName(Reg32Names[r]) + "=" +
                 Hex(static_cast<uint32_t>(after.regs[r]), 8);
  for (int s = 0; s < 6; ++s)
    if (after.segs[s] != before_.segs[s])
      changed += std::string(changed.empty() ? "" : " ") + UpperName(SegmentNames[s]) + "=" +
                 Hex(static_cast<uint32_t>(after.segs[s]), 4);
  if (after.eflags != before_.eflags) changed += std::string(changed.empty() ? "" : " ") + "EFLAGS=" + Hex(after.eflags, 8);
  if (!changed.empty()) line += " ; " + changed;
  return line;
}

}  // namespace zavik
